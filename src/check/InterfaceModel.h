// The interface file's model in the checker: its sections and keys with their lines, and the
// checks of its structure, its values and what they name.
#pragma once

#include <set>
#include <string>
#include <vector>

#include "CheckHelpers.h"
#include "Checker.h"
#include "InterfaceKeys.h"
#include "ProfileText.h"

// The file's sections and keys with their lines, as the reader sees them; keys named from
// ";" are left out: that is how authors write comments, never read, and meant so.
using TIniKey = TProfileText::TKeyPlace;
using TIniSection = TProfileText::TSectionPlace;

class TInterfaceModel {
public:
  TInterfaceModel(const TPackage& package, const std::string& bytes, TCheckResult& result);

  std::string Read(const TInterfaceKey& key) const { return ReadInterfaceKey(FProfile, key); }
  const TProfile& Profile() const { return FProfile; }
  void CheckStructure();
  void CheckValues();
  void CheckShortcut(const TInterfaceKey& targetKey, const TInterfaceKey& nameKey,
                     const std::string& appDir, const std::set<std::string>& installed);
  void CheckServices(const std::set<std::string>& created);

private:
  void Report(int line, const char* check, const std::string& message) {
    FResult.Diagnostics.Add(checker::kInterfaceName, line, line > 0 ? 1 : 0, check, message);
  }
  // The line of a key in the first section of that name; 0 when absent.
  int LineOf(const std::string& section, const std::string& key) const;
  int LineOf(const TInterfaceKey& key) const { return LineOf(key.Section, key.Name); }
  void CheckFamily(const TIniSection& section, const TInterfaceSchemaKey& family);

  const TPackage& FPackage;
  TProfileText FProfile;
  TCheckResult& FResult;
  std::vector<TIniSection> FSections;
};
