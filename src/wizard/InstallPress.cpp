// The third and fourth presses of the wizard's button: the installation and the finish.
#include <windows.h>

#include "Button.h"
#include "CheckBox.h"
#include "DestinationText.h"
#include "Dialogs.h"
#include "Edit.h"
#include "Errors.h"
#include "FileUtils.h"
#include "IniFile.h"
#include "InterfaceKeys.h"
#include "WizardTexts.h"
#include "frmMain.h"

void TFormInstaller::InstallPress() {
  // A folder that cannot be installed into is refused before anything is stopped or made;
  // the page stays as the user left it, with the folder box ready for a correction. A folder
  // with characters that code page 936 lacks comes first: the other checks would only see
  // the "?" that stands for them.
  auto refuse = [this] {
    FPage = 2;
    if (EditDestPath->Enabled()) {
      SetFocus(EditDestPath->Handle());
      SendMessageA(EditDestPath->Handle(), EM_SETSEL, 0, -1);
    }
  };
  if (!DestinationHeld(*EditDestPath)) {
    refuse();
    return;
  }
  const std::string refusal = DestinationRefusal(Trim(EditDestPath->Text()));
  if (!refusal.empty()) {
    Ui().Beep();
    MessageDlg(refusal, mtWarning, mbOK);
    refuse();
    return;
  }
  // A packed installer may still be unpacking the files: they are all there, intact,
  // before anything is stopped or made.
  if (!UnpackingDone() || !PrepareInstall()) {
    FPage = 2;
    return;
  }
  Install();
  FEngine.RunActionList(IniKey::StartService, false);

  TShortcutChoice shortcuts;
  shortcuts.ProgramGroup = chkProGroup->Checked();
  shortcuts.Desktop = chkDesktop->Checked();
  FEngine.CreateShortcuts(shortcuts);
  FEngine.SaveUninstLog();  // shows "保存卸载信息..." first
  FEngine.RunActionList(IniKey::Execute, false);

  ButtonCancel->SetEnabled(false);
  ButtonNext->SetCaption(wizard_texts::kFinish);
}

void TFormInstaller::FinishPress() {
  if (FRebootAsk && Ui().Ask(qkConfirmation, "必须重新启动计算机才生效，确定要重启吗?")) {
    // The restart ends the program; until then the wizard stays as it is.
    FEngine.RebootSystem();
    return;
  }
  Close();
}

bool TFormInstaller::PrepareInstall() {
  // The stop list's programs may name the folder: the engine has it from here on.
  const std::string appDir = GetAppDir();
  FEngine.SetAppDir(appDir);
  if (DirectoryExists(appDir)) {
    Ui().Beep();
    const std::string question = FormatMsg("目录 \"%s\" 已经存在, 需要覆盖吗?", appDir);
    if (!Ui().Ask(qkWarning, question)) return false;
  }
  return FEngine.RunActionList(IniKey::StopService, true);
}

void TFormInstaller::Install() { FEngine.Install(GetAppDir()); }
