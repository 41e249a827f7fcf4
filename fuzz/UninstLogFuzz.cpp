// The uninstaller's reading of Uninst.log and its safety rules.
//
// Input: the bytes of Uninst.log. Every step that would touch a file or folder must pass the
// rules that refuse protected places, and the path helpers must agree with one another.
#include "FuzzText.h"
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
  const TStringList log = InputLines(InputText(data, size));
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
  const std::string text = InputText(data, size);
  FUZZ_CHECK(ServiceProgramPath(text).size() <= text.size());
}

FUZZ_TARGET(FuzzUninstLog)
