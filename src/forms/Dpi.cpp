/*
 * Looks up two newer USER32 functions by name, once each, and falls back to the screen's DPI and
 * the system's frame metrics where they are missing or fail.
 */
#include "Dpi.h"

namespace {

// A function of USER32 that older systems lack; null there. USER32 is loaded by then: the
// forms ask only about windows they have made.
template <typename Function>
Function UserFunction(const char* name) {
  HMODULE user = GetModuleHandleA("user32.dll");
  return user != nullptr
             ? reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(user, name)))
             : nullptr;
}

int SystemDpi() {
  HDC screen = GetDC(nullptr);
  const int dpi = screen != nullptr ? GetDeviceCaps(screen, LOGPIXELSY) : 0;
  if (screen != nullptr) ReleaseDC(nullptr, screen);
  return dpi > 0 ? dpi : kLayoutDpi;
}

}  // namespace

int WindowDpi(HWND window) {
  typedef UINT(WINAPI * GetDpiForWindowFn)(HWND);
  static const auto getDpiForWindow = UserFunction<GetDpiForWindowFn>("GetDpiForWindow");
  if (getDpiForWindow != nullptr && window != nullptr) {
    const UINT dpi = getDpiForWindow(window);
    // Zero means the window handle was not valid; the system's DPI then stands in.
    if (dpi != 0) return static_cast<int>(dpi);
  }
  return SystemDpi();
}

void AdjustWindowRectForDpi(RECT& rect, DWORD style, DWORD exStyle, int dpi) {
  typedef BOOL(WINAPI * AdjustForDpiFn)(RECT*, DWORD, BOOL, DWORD, UINT);
  static const auto adjustForDpi = UserFunction<AdjustForDpiFn>("AdjustWindowRectExForDpi");
  // Both calls pass FALSE for a window without a menu bar. Left and top come out negative for a
  // client area at 0, 0, so a size is right - left.
  if (adjustForDpi == nullptr || !adjustForDpi(&rect, style, FALSE, exStyle, static_cast<UINT>(dpi)))
    AdjustWindowRectEx(&rect, style, FALSE, exStyle);
}
