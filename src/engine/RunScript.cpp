// RunScript: the executor of Setup.inf.
#include <windows.h>

#include "Errors.h"
#include "FileUtils.h"
#include "InstCodes.h"
#include "Registry.h"
#include "InstallEngine.h"

// The state of one run; released when the run ends, also when an error leaves it.
struct TScriptRun {
  TRegistry reg;              // the run's one way into the registry (root HKEY_CURRENT_USER)
  TStringList lines;          // the whole script, comment and blank lines included
  int32_t index = -1;         // the line being carried out
  TStringList text;           // the text file being edited
  bool textModified = false;  // set by FileAppend and CheckAppend, never cleared
  bool copySucceeded = false;
  TScriptRecord record;       // the entry of the current command, the pending registry record
};

namespace {
[[noreturn]] void Raise(const char* pattern, const std::string& name) {
  throw Exception(FormatMsg(pattern, name));
}
}  // namespace

bool TInstallEngine::RunScript() {
  TScriptRun run;
  const std::string script = FSetupDir + "Resource\\Setup.inf";
  if (FileExists(script)) run.lines.LoadFromFile(script);
  FUninstList.Clear();

  const int32_t count = static_cast<int32_t>(run.lines.Count());
  while (++run.index < count) {
    const std::string line = Trim(run.lines[run.index]);
    if (!IsCommandLine(line)) continue;
    ParseScriptLine(line);
    ExecuteCommand(run, line);

    // Record what the command created; a failed command has raised before this point.
    std::string entry;
    if (run.record.Take(FCmdKind, entry)) {
      ShowStatus("创建卸载信息...");
      FUninstList.Add(entry);
    }
    // A reader that consumed the last line leaves the index there; the loop then ends.
  }
  return true;
}

// Carries out the command that ParseScriptLine has just described. On entry run.index
// designates the command's line. The readers of continued hex values and of service blocks
// take further lines themselves and leave run.index on the last line they consumed; every
// other command leaves it where it is.
void TInstallEngine::ExecuteCommand(TScriptRun& run, const std::string& line) {
  // Registry and text-file commands obey the script's platform condition; services run on
  // the NT family only.
  const bool platformMatches = CommandRuns(FCmdKind, FPlatform, FPlatformId);

  switch (FCmdKind) {
    case ckNone:
    case ckPlatform:
      break;

    case ckSourceDir:
      ShowStatus(FormatMsg("设置源目录 %s...", FCmdValue));
      FSourceDir = FCmdValue;
      break;

    case ckCreateDir:
      ShowStatus(FormatMsg("创建目录 %s...", FCmdValue));
      if (!ForceDirectories(FCmdValue)) Raise("无法创建目录 %s!", FCmdValue);
      MakeUninstEntry(FCmdValue, run.record.Entry);
      break;

    case ckCreateFile:
    case ckIncUsageCount:
      CopyScriptFile(run);
      break;

    case ckCreateRegKey:
      if (!platformMatches) break;
      ShowStatus(FormatMsg("设置注册表健 %s...", line));
      SetRootKeyByName(run.reg, FCmdName);
      if (!run.reg.CreateKey(FCmdValue)) Raise("无法设置注册表健 %s!", line);
      run.record.RegEntryPending = true;
      MakeUninstEntry(FCmdValue, run.record.Entry);
      break;

    case ckAddRegValue:
      if (!platformMatches) break;
      AddRegValue(run);
      break;

    case ckCreateService:
      // Services exist on the NT family only; elsewhere the block's lines are read as
      // ordinary script lines.
      if (platformMatches) CreateServiceCmd(run.lines, run.index);
      break;

    case ckOpenFile:
      if (!platformMatches) break;
      run.text.LoadFromFile(FTextFileName);
      break;

    case ckFileAppend:
      if (!platformMatches) break;
      run.text.Add(FCmdValue);
      run.textModified = true;
      break;

    case ckCheckAppend: {
      if (!platformMatches) break;
      // The matching line nearest the end is replaced; without one the line is added.
      auto& lines = run.text.Lines;
      auto found = lines.rend();
      if (!FCmdName.empty()) {
        for (auto it = lines.rbegin(); it != lines.rend(); ++it) {
          if (FindText(*it, FCmdName) != std::string::npos) {
            found = it;
            break;
          }
        }
      }
      if (found != lines.rend()) {
        *found = FCmdValue;
      } else {
        lines.push_back(FCmdValue);
      }
      run.textModified = true;
      break;
    }

    case ckSaveCloseFile:
      if (!platformMatches) break;
      if (run.textModified) run.text.SaveToFile(FTextFileName);
      run.text.Clear();
      break;
  }
}

void TInstallEngine::CopyScriptFile(TScriptRun& run) {
  const std::string& dest = FCmdValue;
  ShowStatus(FormatMsg("复制文件 %s...", dest));
  // The source has the destination's file name and lies in the source folder.
  const std::string source = CopySourcePath(FSourceDir, FCmdName);

  // One look at the destination serves the attribute step, the counter and the copy.
  const DWORD attributes = GetFileAttributesA(dest.c_str());
  const bool destExists = attributes != INVALID_FILE_ATTRIBUTES;
  if (destExists && (attributes & FILE_ATTRIBUTE_READONLY)) {
    SetFileAttributesA(dest.c_str(), FILE_ATTRIBUTE_ARCHIVE);
  }
  // A copy that fails midway (a full disk) leaves the previous version of the file whole.
  auto copy = [&] { return CopyFileReplacing(source, dest, destExists); };

  if (FCmdKind == ckCreateFile) {
    run.copySucceeded = copy();
  } else if (!destExists || (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
    run.copySucceeded = copy();
    if (run.copySucceeded) SetSharedDllCount(run.reg, dest, 1);
  } else {
    // The counter goes to 0 while the copy runs; a failed copy puts the old count back.
    int32_t count = GetSharedDllCount(run.reg, dest) + 1;
    SetSharedDllCount(run.reg, dest, 0);
    run.copySucceeded = copy();
    if (!run.copySucceeded) --count;
    SetSharedDllCount(run.reg, dest, count);
  }
  if (!run.copySucceeded) Raise("无法复制文件 %s, 是否要忽略此错误!", dest);
  MakeUninstEntry(FCmdValue, run.record.Entry);
}

void TInstallEngine::AddRegValue(TScriptRun& run) {
  try {
    ShowStatus(FormatMsg("设置注册表值 %s...", FCmdName));
    // The root of the last CreateRegKey, even if a usage counter moved the root since.
    if (!FRegRootName.empty()) SetRootKeyByName(run.reg, FRegRootName);
    run.reg.OpenKey(FRegKeyPath, true);  // on failure no key is open and the write fails
    switch (FValueType) {
      case rvDword:
        run.reg.WriteInteger(FCmdName, HexToInt(FCmdValue));
        break;
      case rvBinary:
        WriteBinaryValue(run.reg, run.lines, run.index);
        break;
      case rvExpandHex:
      case rvExpandText:
        WriteExpandValue(run.reg, run.lines, run.index);
        break;
      default:
        run.reg.WriteString(FCmdName, FCmdValue);
        break;
    }
    run.reg.CloseKey();
  } catch (const std::exception&) {
    run.reg.CloseKey();
    Raise("无法设置注册表值 %s!", FCmdName);
  }
  run.record.RegEntryPending = true;
  MakeUninstEntry(FCmdName, run.record.Entry);
}
