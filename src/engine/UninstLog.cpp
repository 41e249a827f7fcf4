// The uninstall record saved: Uninst.log in the install folder (its lines: UninstLogLines).
#include "InstallEngine.h"

void TInstallEngine::SaveUninstLog() {
  ShowStatus("保存卸载信息...");
  UninstLogLines(FUninstList).SaveToFile(FAppDir + "Uninst.log");
}
