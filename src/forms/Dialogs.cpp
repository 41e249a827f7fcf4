#include "Dialogs.h"

#include <windows.h>

#include "Application.h"
#include "Form.h"

int MessageDlg(const std::string& text, TMsgDlgType type, TMsgDlgButtons buttons) {
  static const struct {
    const char* title;
    UINT icon;
  } kKinds[] = {
      {"警告", MB_ICONWARNING},       // mtWarning
      {"错误", MB_ICONERROR},         // mtError
      {"信息", MB_ICONINFORMATION},   // mtInformation
      {"确认", MB_ICONQUESTION},      // mtConfirmation
  };
  UINT flags = kKinds[type].icon | (buttons == mbYesNo ? MB_YESNO : MB_OK);
  HWND owner = GetActiveWindow();
  if (owner == nullptr && Application::MainForm() != nullptr &&
      IsWindowVisible(Application::MainForm()->Handle())) {
    owner = Application::MainForm()->Handle();
  }
  // Without an owner the box still blocks every window of the program.
  if (owner == nullptr) flags |= MB_TASKMODAL;
  switch (MessageBoxA(owner, text.c_str(), kKinds[type].title, flags)) {
    case IDYES:
      return mrYes;
    case IDNO:
      return mrNo;
    default:
      return mrOk;
  }
}
