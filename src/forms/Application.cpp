#include "Application.h"

#include <windows.h>

#include <stdexcept>

namespace Application {
namespace {
ExceptionHandler& Handler() {
  static ExceptionHandler handler;
  return handler;
}
}  // namespace

void SetOnException(ExceptionHandler handler) { Handler() = std::move(handler); }

void HandleException() {
  try {
    try {
      throw;
    } catch (const std::exception& e) {
      if (Handler()) {
        Handler()(e);
      } else {
        MessageBoxA(nullptr, e.what(), "Error", MB_OK | MB_ICONERROR);
      }
    } catch (...) {
      const std::runtime_error unknown("Unknown error");
      if (Handler()) Handler()(unknown);
    }
  } catch (...) {
    // The handler itself failed; nothing more can be reported.
  }
}

int Run() {
  MSG msg;
  while (GetMessageA(&msg, nullptr, 0, 0) > 0) {
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
  }
  return static_cast<int>(msg.wParam);
}

}  // namespace Application
