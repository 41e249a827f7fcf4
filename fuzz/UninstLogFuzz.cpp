// The uninstaller's reading of Uninst.log and its install record, and its safety rules.
//
// Input: the bytes of Uninst.log, then, after a line "%%", the text of the install record.
// Nothing is planned unless the record guards exactly these bytes; what is planned lies
// within what both allow: every step that would touch a file or folder passes the rules that
// refuse protected places, a value is read as the log's first reading or as the record names
// it, and every recorded folder or key to remove passes the rules too. The record, written
// again, reads back the same; the path helpers agree with one another.
#include "FuzzText.h"
#include "InstallRecord.h"
#include "Text.h"
#include "UninstPlan.h"

namespace {

const TProtectedFolders& Protected() {
  static const TProtectedFolders folders{{"C:\\Windows", "C:\\Windows\\system32",
                                          "C:\\Program Files", "C:\\Documents and Settings",
                                          "C:\\Documents and Settings\\User"}};
  return folders;
}

}  // namespace

void FuzzUninstLog(const uint8_t* data, size_t size) {
  const std::string input(reinterpret_cast<const char*>(data), size);
  std::string logBytes = input, recordText;
  const size_t cut = input.find("\n%%\n");
  if (cut != std::string::npos) {
    logBytes = input.substr(0, cut);
    recordText = input.substr(cut + 4);
  }
  TInstallRecord record;
  if (ParseInstallRecord(recordText, record)) {
    TInstallRecord again;
    FUZZ_CHECK(ParseInstallRecord(FormatInstallRecord(record), again));
    FUZZ_CHECK(FormatInstallRecord(again) == FormatInstallRecord(record));
  } else {
    record = TInstallRecord();
  }
  // A record that guards other bytes plans nothing.
  TInstallRecord other = record;
  other.LogDigest = DigestText(logBytes + "\n");
  other.LogSize = logBytes.size();
  const TUninstPlan refused = PlanUninstall(logBytes, other, Protected());
  FUZZ_CHECK(refused.Outcome == poMismatch && refused.Steps.empty());
  // The record made for these bytes.
  record.LogDigest = DigestText(logBytes);
  record.LogSize = logBytes.size();
  const TUninstPlan plan = PlanUninstall(logBytes, record, Protected());
  FUZZ_CHECK(plan.Outcome == poReady || plan.Steps.empty());
  FUZZ_CHECK((plan.Outcome == poDamaged) == !plan.Reason.empty());
  for (const TUninstStep& step : plan.Steps) {
    switch (step.Kind) {
      case ukFile:
      case ukUsageCount:
      case ukFolder:
        FUZZ_CHECK(PathRefusal(step.Path, Protected()).empty());
        break;
      case ukRegValue: {
        const TUninstStep first = ParseUninstLine(step.Line, Protected());
        const bool asLogged = first.KeyPath == step.KeyPath && first.ValueName == step.ValueName;
        FUZZ_CHECK(asLogged || record.FindValue(step.RootName, step.KeyPath, step.ValueName).has_value());
        FUZZ_CHECK("(" + step.RootName + "\\" == step.Line.substr(12, step.RootName.size() + 2));
        break;
      }
      default:
        break;
    }
  }
  for (const std::string& folder : RecordedFoldersToRemove(record, Protected())) {
    FUZZ_CHECK(PathRefusal(folder, Protected()).empty() && record.HasFolder(folder));
    for (const std::string& guarded : Protected().Folders) FUZZ_CHECK(!PathInFolder(guarded, folder));
  }
  for (const std::string& key : RecordedKeysToRemove(record)) {
    std::string root, path;
    SplitAt(key, root, path, "\\");
    FUZZ_CHECK(KeyRefusal(root, path).empty());
  }

  const TStringList log = InputLines(logBytes);
  const std::vector<TUninstStep> steps = ReadUninstSteps(log, Protected());
  FUZZ_CHECK(steps.size() <= log.Count());
  for (const TUninstStep& step : steps) {
    switch (step.Kind) {
      case ukFile:
      case ukUsageCount:
      case ukFolder:
        // A path the work would touch passes the rules again, and is already in its form.
        FUZZ_CHECK(PathRefusal(step.Path, Protected()).empty());
        FUZZ_CHECK(NormalizeUninstPath(step.Path) == step.Path);
        for (const std::string& folder : Protected().Folders) {
          FUZZ_CHECK(!SameFileName(step.Path, folder));
          FUZZ_CHECK(!PathInFolder(folder, step.Path));
        }
        break;
      case ukRegKey:
      case ukRegValue:
        FUZZ_CHECK(!step.RootName.empty() && !step.KeyPath.empty());
        // A trail byte may be 0x5C: the last character decides, not the last byte.
        FUZZ_CHECK(step.KeyPath.front() != '\\' && !EndsWithChar(step.KeyPath, '\\'));
        break;
      case ukRefused:
        FUZZ_CHECK(!step.Reason.empty());
        break;
      default:
        break;
    }
  }
  // The service program's path is part of what it is read from.
  const std::string& text = logBytes;
  FUZZ_CHECK(ServiceProgramPath(text).size() <= text.size());
  FUZZ_CHECK(ServiceProgramFile(text).size() <= text.size());
}

FUZZ_TARGET(FuzzUninstLog)
