// The third and fourth presses of the wizard's button: the installation and the finish.
#include <windows.h>

#include "Button.h"
#include "CheckBox.h"
#include "Errors.h"
#include "FileUtils.h"
#include "IniFile.h"
#include "frmMain.h"

void TFormInstaller::InstallPress() {
  if (!PrepareInstall()) {
    FPage = 2;
    return;
  }
  Install();
  RunActionList("Step3", "StartService", false);

  auto ini = [this](const char* key) { return FIni->ReadString("Step2", key, ""); };
  if (chkProGroup->Checked()) {
    CreateShortcut(ini("ProGroupShutCut"), ini("ProGroupShutCutName"), sfProgramGroup,
                   ini("ProGroupDir"));
  }
  if (chkDesktop->Checked()) {
    CreateShortcut(ini("DesktopShutCut"), ini("DesktopShutCutName"), sfDesktop, "");
  }
  SaveUninstLog();  // shows "保存卸载信息..." first
  RunActionList("Finally", "Execute", false);

  ButtonCancel->SetEnabled(false);
  ButtonNext->SetCaption("完成(&F)");
}

void TFormInstaller::FinishPress() {
  if (FRebootAsk && Ui().Ask(qkConfirmation, "必须重新启动计算机才生效，确定要重启吗?")) {
    // The restart ends the program; until then the wizard stays as it is.
    RebootSystem();
    return;
  }
  Close();
}

bool TFormInstaller::PrepareInstall() {
  if (DirectoryExists(GetAppDir())) {
    Ui().Beep();
    const std::string question = FormatMsg("目录 \"%s\" 已经存在, 需要覆盖吗?", GetAppDir());
    if (!Ui().Ask(qkWarning, question)) return false;
  }
  return RunActionList("Prepare", "StopService", true);
}

void TFormInstaller::Install() {
  TStatusWork work(Ui());
  if (!DirectoryExists(GetAppDir())) ForceDirectories(GetAppDir());
  Ui().StatusShow();
  RunScript();
}
