#include "Dialogs.h"

#include <windows.h>

#include <vector>

#include "Application.h"
#include "Form.h"
#include "SysWindows.h"

namespace {

// While a box is open every other window of the thread is disabled, as under a modal form.
// The box disables only its owner, and the owner is whatever window was active: once the
// status window has been shown that is the status window, and the wizard behind it would
// still answer clicks. The box enables its owner again itself before it goes, so that the
// activation returns there; the others come back after it.
class TThreadWindowsLock {
public:
  explicit TThreadWindowsLock(HWND owner) : FOwner(owner) {
    EnumThreadWindows(GetCurrentThreadId(), &TThreadWindowsLock::Disable,
                      reinterpret_cast<LPARAM>(this));
  }
  ~TThreadWindowsLock() {
    for (HWND window : FDisabled) {
      if (IsWindow(window)) EnableWindow(window, TRUE);
    }
  }
  TThreadWindowsLock(const TThreadWindowsLock&) = delete;
  TThreadWindowsLock& operator=(const TThreadWindowsLock&) = delete;

private:
  static BOOL CALLBACK Disable(HWND window, LPARAM param) {
    auto* lock = reinterpret_cast<TThreadWindowsLock*>(param);
    if (window == lock->FOwner || !IsWindowVisible(window) || !IsWindowEnabled(window)) {
      return TRUE;
    }
    // No exception may leave the callback; a window that cannot be recorded stays enabled.
    try {
      lock->FDisabled.push_back(window);
    } catch (...) {
      return FALSE;
    }
    EnableWindow(window, FALSE);
    return TRUE;
  }

  HWND FOwner;
  std::vector<HWND> FDisabled;
};

}  // namespace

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
  const UINT flags = kKinds[type].icon | (buttons == mbYesNo ? MB_YESNO : MB_OK);
  HWND owner = GetActiveWindow();
  if (owner == nullptr && Application::MainForm() != nullptr &&
      IsWindowVisible(Application::MainForm()->Handle())) {
    owner = Application::MainForm()->Handle();
  }
  int answer;
  {
    TThreadWindowsLock lock(owner);
    answer = SysMessageBox(owner, text, kKinds[type].title, flags);
  }
  switch (answer) {
    case IDYES:
      return mrYes;
    case IDNO:
      return mrNo;
    default:
      return mrOk;
  }
}

void ShowErrorMessage(const std::string& text) {
  MessageBeep(0);
  MessageDlg(text, mtError, mbOK);
}
