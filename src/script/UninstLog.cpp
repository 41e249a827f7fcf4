// The uninstall record: one entry per folder, file, key and value created, saved newest
// first so that undoing it runs in the reverse order of the installation.
#include "frmMain.h"

void TFormInstaller::MakeUninstEntry(const std::string& value, std::string& entry) {
  switch (FCmdKind) {
    case ckCreateDir:
      entry = "CreateDir=" + value;
      break;
    case ckCreateFile:
      entry = "CreateFile=" + value;
      break;
    case ckIncUsageCount:
      entry = "IncUsageCount=" + value;
      break;
    case ckCreateRegKey:
      // The key as the script wrote it, doubled backslashes kept.
      entry = "CreateRegKey=" + FRegKeySpec;
      break;
    case ckAddRegValue:
      entry = "AddRegValue=(" + FRegKeySpec + ")" + value;
      break;
    default:
      break;
  }
}

void TFormInstaller::SaveUninstLog() {
  ShowStatus("保存卸载信息...");
  TStringList log;
  log.Lines.assign(FUninstList.Lines.rbegin(), FUninstList.Lines.rend());
  log.SaveToFile(FAppDir + "Uninst.log");
}
