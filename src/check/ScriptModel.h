// The script's model in the checker: its lines, and the walk that follows the executor's
// rules and reports what goes wrong, the plan's steps and the uninstall entries.
#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "CheckHelpers.h"
#include "Checker.h"
#include "ScriptParser.h"
#include "ScriptWalk.h"

// The checker's side of the core's walk: what each operation would do becomes a step of the
// plan, what would go wrong a diagnostic at the line the walk is on, and the record step's
// entries the predicted Uninst.log.
class TScriptModel : public TScriptParser, public IScriptSystem {
public:
  TScriptModel(const TPackage& package, const TCheckOptions& options, TCheckResult& result)
      : FPackage(package), FOptions(options), FResult(result) {}

  std::set<std::string> InstalledFiles;  // lower-cased destinations of copies
  std::set<std::string> ServiceNames;    // services that CreateService lines name
  bool PlatformDependent = false;        // a Platform tag or a service: the families differ

  void Walk(const TScriptLines& lines);

  // --- The walk's operations ---
  void SeeCommand(int32_t index, const std::string& line, int column, bool runs) override;
  void SetSourceFolder(const std::string& folder) override;
  void CreateFolder(const std::string& folder) override;
  void CopyFileIn(const std::string& source, const std::string& dest, bool counter) override;
  void CreateKey(const std::string& rootName, const std::string& path,
                 const std::string& line) override;
  void WriteValue(const TScriptValue& value) override;
  void LoadText(const std::string&, TStringList&) override {}
  void SaveText(const std::string&, const TStringList&) override {}
  void SetService(const TServiceBlock& block) override;
  void Record(const std::string& entry) override;

private:
  void Report(int line, int column, const char* check, const std::string& message) {
    FResult.Diagnostics.Add(checker::kScriptName, line, column, check, message);
  }
  void Plan(int line, const std::string& text) {
    if (!FOptions.WantPlan) return;
    FResult.Plan.push_back(std::string(checker::kScriptName) + ":" + std::to_string(line) + ": " + text);
  }
  void CheckUnknownName(int line, int column);
  void CheckCopy(const std::string& source, int line, int column);
  // The package-relative name of a Windows path under the setup folder; false outside it.
  bool InPackage(const std::string& path, std::string& relative) const;

  const TScriptLines* FLines = nullptr;  // the script being walked
  int32_t FIndex = 0;  // the command line the walk is on, its line number and column
  int FLine = 1;
  int FColumn = 1;

  const TPackage& FPackage;
  const TCheckOptions& FOptions;
  TCheckResult& FResult;

  std::string FSourceDir;  // empty before the first SourceDir
  std::string FRoot = kScriptRootNames[srCurrentUser];  // the root the run's registry object has selected
  int32_t FKeyCondition = 0;   // platform condition of the last CreateRegKey line
  int32_t FOpenCondition = 0;  // platform condition of the last OpenFile line
  bool FTextOpened = false;
  bool FTextModified = false;
  // Lines up to here belong to a multi-line reader that this family does not run (a service
  // block, a continued value passed over): the executor reads them as command lines, but
  // they are meant for the other family, so their names are not reported.
  int32_t FQuietUntil = -1;
  std::unordered_set<std::string> FCreatedFolders;  // lower-cased, with a trailing backslash
  std::unordered_map<std::string, bool> FSourceFound;  // package-relative name: present
};
