// RunScript: the executor of Setup.inf. The core's walk reads the script; this file carries
// out the operations it drives with the system's calls.
#include <windows.h>

#include "Errors.h"
#include "FileUtils.h"
#include "InstCodes.h"
#include "Registry.h"
#include "ScriptParser.h"
#include "ScriptWalk.h"
#include "UninstPlan.h"
#include "SysFiles.h"
#include "TextFiles.h"
#include "InstallEngine.h"

namespace {
[[noreturn]] void Raise(const char* pattern, const std::string& name) {
  throw Exception(FormatMsg(pattern, name));
}
}  // namespace

// The operations of one run on the system; released when the run ends, also when an error
// leaves it.
class TScriptExecutor : public IScriptSystem {
public:
  explicit TScriptExecutor(TInstallEngine& engine) : FEngine(engine) {}

  void SetSourceFolder(const std::string& folder) override {
    FEngine.ShowStatus(FormatMsg("设置源目录 %s...", folder));
    FEngine.FSourceDir = folder;
  }

  void CreateFolder(const std::string& folder) override {
    FEngine.ShowStatus(FormatMsg("创建目录 %s...", folder));
    if (!FEngine.MakeFolders(folder, true)) Raise("无法创建目录 %s!", folder);
  }

  void CopyFileIn(const std::string& source, const std::string& dest, bool counter) override;

  void CreateKey(const std::string& rootName, const std::string& path,
                 const std::string& line) override;

  void WriteValue(const TScriptValue& value) override;

  void LoadText(const std::string& fileName, TStringList& text) override {
    text.LoadFromFile(fileName);
  }

  void SaveText(const std::string& fileName, const TStringList& text) override {
    text.SaveToFile(fileName);
  }

  void SetService(const TServiceBlock& block) override { FEngine.SetUpService(block); }

  void Record(const std::string& entry) override {
    FEngine.ShowStatus("创建卸载信息...");
    FEngine.FUninstList.Add(entry);
  }

private:
  TInstallEngine& FEngine;
  TRegistry FReg;  // the run's one way into the registry (root HKEY_CURRENT_USER)
};

bool TInstallEngine::RunScript() {
  const std::string script = FSetupDir + "Resource\\Setup.inf";
  TScriptLines lines;
  if (FileExists(script)) lines = TScriptLines(LoadFileText(script));
  FUninstList.Clear();
  // What the wizard noted before the run (the install folder's parents) stays.
  TScriptExecutor executor(*this);
  WalkScript(FParser, lines, FPlatformId, executor);
  return true;
}

void TScriptExecutor::CopyFileIn(const std::string& source, const std::string& dest,
                               bool counter) {
  FEngine.ShowStatus(FormatMsg("复制文件 %s...", dest));

  // One look at the destination serves the attribute step, the counter and the copy.
  const DWORD attributes = SysGetFileAttributes(dest);
  const bool destExists = attributes != INVALID_FILE_ATTRIBUTES;
  if (destExists && (attributes & FILE_ATTRIBUTE_READONLY)) {
    SysSetFileAttributes(dest, FILE_ATTRIBUTE_ARCHIVE);
  }
  // A copy that fails midway (a full disk) leaves the previous version of the file whole.
  auto copy = [&] { return CopyFileReplacing(source, dest, destExists); };

  bool copied;
  if (!counter) {
    copied = copy();
  } else if (!destExists || (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
    copied = copy();
    if (copied) SetSharedDllCount(FReg, dest, 1);
  } else {
    // The counter goes to 0 while the copy runs; a failed copy puts the old count back.
    int32_t count = GetSharedDllCount(FReg, dest) + 1;
    SetSharedDllCount(FReg, dest, 0);
    copied = copy();
    if (!copied) --count;
    SetSharedDllCount(FReg, dest, count);
  }
  if (!copied) Raise("无法复制文件 %s, 是否要忽略此错误!", dest);
}

void TScriptExecutor::CreateKey(const std::string& rootName, const std::string& path,
                                const std::string& line) {
  FEngine.ShowStatus(FormatMsg("设置注册表健 %s...", line));
  SetRootKeyByName(FReg, rootName);
  // The keys above the logged one that this creates, for the install record.
  const std::string normal = NormalizeKeyPath(path);
  std::vector<std::string> missing;
  for (std::string above = RemoveBackslash(ExtractFilePath(normal)); !above.empty();
       above = RemoveBackslash(ExtractFilePath(above))) {
    HKEY opened = nullptr;
    if (SysRegOpenKeyEx(FReg.RootKey(), above, KEY_READ, opened) == ERROR_SUCCESS) {
      RegCloseKey(opened);
      break;
    }
    missing.push_back(above);
  }
  if (!FReg.CreateKey(path)) Raise("无法设置注册表健 %s!", line);
  for (const std::string& key : missing) FEngine.FRecord.AddKey(rootName, key);
}

void TScriptExecutor::WriteValue(const TScriptValue& value) {
  try {
    FEngine.ShowStatus(FormatMsg("设置注册表值 %s...", value.Name));
    // The root of the last CreateRegKey, even if a usage counter moved the root since.
    if (!value.RootName.empty()) SetRootKeyByName(FReg, value.RootName);
    FReg.OpenKey(value.KeyPath, true);  // on failure no key is open and the write fails
    if (FReg.HasCurrentKey() && !value.RootName.empty()) {
      // The value's data before this write, for the uninstall to put back.
      TRecordedValue earlier;
      earlier.RootName = value.RootName;
      earlier.KeyPath = value.KeyPath;
      earlier.Name = value.Name;
      DWORD type = REG_NONE;
      earlier.Existed =
          SysRegQueryRaw(FReg.CurrentKey(), value.Name, type, earlier.Data) == ERROR_SUCCESS;
      earlier.Type = earlier.Existed ? type : 0;
      if (!earlier.Existed) earlier.Data.clear();
      FEngine.FRecord.NoteValue(earlier);
    }
    FEngine.WriteScriptValue(FReg, value);
    FReg.CloseKey();
  } catch (const std::exception&) {
    FReg.CloseKey();
    Raise("无法设置注册表值 %s!", value.Name);
  }
}
