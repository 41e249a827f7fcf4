// The uninstall record saved: Uninst.log in the install folder (its lines: UninstLogLines),
// then the install record that guards it (InstallRecordStore.h).
#include "InstallEngine.h"

#include <windows.h>

#include <vector>

#include "Exception.h"
#include "FileUtils.h"
#include "InstallRecordStore.h"
#include "InstCodes.h"
#include "TextFiles.h"

void TInstallEngine::SaveUninstLog() {
  ShowStatus("保存卸载信息...");
  const std::string logPath = FAppDir + "Uninst.log";
  SaveFileText(logPath, UninstLogText(FUninstList.Lines));
  // The record is written only now, from the bytes saved: a log that could not be saved
  // leaves the earlier record, which the earlier log still matches.
  const std::string bytes = LoadFileText(logPath);
  FRecord.LogDigest = DigestText(bytes);
  FRecord.LogSize = bytes.size();
  const std::string folder = LongFolderPath(FAppDir);
  TInstallRecord earlier;
  if (LoadInstallRecord(folder, earlier) == rsRead) MergeInstallRecord(FRecord, earlier);
  if (!SaveInstallRecord(folder, FRecord)) {
    throw Exception(FormatMsg("无法保存安装记录 %s!", folder));
  }
}

bool TInstallEngine::MakeFolders(const std::string& dir, bool logged) {
  // The folders that do not exist yet, from the folder itself outwards.
  std::vector<std::string> missing;
  std::string path = RemoveBackslash(dir);
  for (size_t guard = 0; guard < 512 && path.size() > 3 && !DirectoryExists(path); ++guard) {
    missing.push_back(path);
    const std::string parent = RemoveBackslash(ExtractFilePath(path));
    if (parent.size() >= path.size()) break;
    path = parent;
  }
  const bool made = ForceDirectories(dir);
  for (size_t i = logged ? 1 : 0; i < missing.size(); ++i) {
    if (DirectoryExists(missing[i])) FRecord.AddFolder(LongFolderPath(missing[i]));
  }
  return made;
}
