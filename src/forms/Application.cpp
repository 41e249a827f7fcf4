#include "Application.h"

#include <commctrl.h>

#include <stdexcept>

#include "Dialogs.h"
#include "Errors.h"
#include "Form.h"
#include "SysFiles.h"
#include "SysText.h"
#include "SysWindows.h"
#include "SystemDlls.h"

namespace Application {
namespace {
ExceptionHandler& Handler() {
  static ExceptionHandler handler;
  return handler;
}
TForm* gMainForm = nullptr;
}  // namespace

void Initialize() {
  // The common controls (the folder tree) are registered by their DLL, loaded from the
  // system and kept for the life of the process.
  typedef BOOL(WINAPI * InitCommonControlsExFn)(const INITCOMMONCONTROLSEX*);
  HMODULE controls = LoadSystemLibrary("comctl32.dll");
  auto init = controls == nullptr ? nullptr
                                  : reinterpret_cast<InitCommonControlsExFn>(reinterpret_cast<void*>(
                                        GetProcAddress(controls, "InitCommonControlsEx")));
  if (init != nullptr) {
    INITCOMMONCONTROLSEX icc = {sizeof icc, ICC_TREEVIEW_CLASSES | ICC_STANDARD_CLASSES};
    init(&icc);
  }
}

std::string ExeName() { return SysGetModuleFileName(); }

void SetMainForm(TForm* form) { gMainForm = form; }
TForm* MainForm() { return gMainForm; }

void SetOnException(ExceptionHandler handler) { Handler() = std::move(handler); }

void HandleException() {
  // Without a handler (before the main form has installed its own, or after it is gone) the
  // error is shown the same way.
  auto report = [](const std::exception& e) {
    if (Handler()) {
      Handler()(e);
    } else {
      ShowErrorMessage(e.what());
    }
  };
  try {
    try {
      throw;
    } catch (const std::exception& e) {
      report(e);
    } catch (...) {
      report(Exception("Unknown error"));
    }
  } catch (...) {
    // The handler itself failed; nothing more can be reported.
  }
}

void DispatchOne(MSG& msg) {
  if (msg.message >= WM_KEYFIRST && msg.message <= WM_KEYLAST) {
    TForm* form = TForm::FormOf(msg.hwnd);
    if (form != nullptr && SysIsDialogMessage(form->Handle(), msg)) return;
  }
  TranslateMessage(&msg);
  SysDispatchMessage(msg);
}

int Run(void (*firstIdle)(void* context), void* context) {
  MSG msg;
  for (;;) {
    if (firstIdle != nullptr && !(WideApi() ? PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE)
                                            : PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE))) {
      void (*idle)(void*) = firstIdle;
      firstIdle = nullptr;
      idle(context);
    }
    if (SysGetMessage(msg) <= 0) break;
    DispatchOne(msg);
  }
  return static_cast<int>(msg.wParam);
}

}  // namespace Application
