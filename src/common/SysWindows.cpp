/*
 * Sends each window, message, font, drawing and shell call to the wide or the ANSI Win32 function,
 * as WideApi() answers at that call. On the wide side the program's bytes pass through Cp936ToWide
 * first; on the ANSI side they go to the system unchanged. Class registration, default procedure,
 * subclassing and message loop must agree on the side, because Windows marks a window as Unicode
 * or ANSI and interprets the texts in its messages accordingly. The two readers of a window's text
 * call each other, each doing the system calls for one side only, so the detour ends after one
 * step.
 */
#include "SysWindows.h"

#include <shellapi.h>

#include "SysText.h"

namespace {
inline TWideText W(const std::string& text) { return Cp936ToWide(text); }
}  // namespace

// When the class is already there the call changes nothing: the procedure and background given the
// first time stay in force.
void SysRegisterClass(HINSTANCE instance, const char* className, WNDPROC proc,
                      HBRUSH background) {
  if (WideApi()) {
    const TWideText name = W(className);
    WNDCLASSEXW wc = {};
    wc.cbSize = sizeof wc;
    if (GetClassInfoExW(instance, WStr(name), &wc)) return;
    // Cleared again after the failed lookup, so that style, icons, menu and extra bytes are zero;
    // this also wipes cbSize, which registration needs.
    wc = WNDCLASSEXW{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = proc;
    wc.hInstance = instance;
    wc.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
    wc.hbrBackground = background;
    wc.lpszClassName = WStr(name);
    RegisterClassExW(&wc);
    return;
  }
  WNDCLASSEXA wc = {};
  wc.cbSize = sizeof wc;
  if (GetClassInfoExA(instance, className, &wc)) return;
  wc = WNDCLASSEXA{};
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = proc;
  wc.hInstance = instance;
  wc.hCursor = LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(IDC_ARROW));
  wc.hbrBackground = background;
  wc.lpszClassName = className;
  RegisterClassExA(&wc);
}

HWND SysCreateWindow(DWORD exStyle, const char* className, const std::string& caption,
                     DWORD style, int left, int top, int width, int height, HWND parent,
                     HMENU menuOrId, HINSTANCE instance, void* param) {
  if (WideApi()) {
    // The converted texts are temporaries that live until the whole expression ends, so they are
    // still there for the messages sent while the window is being created.
    return CreateWindowExW(exStyle, WStr(W(className)), WStr(W(caption)), style, left, top,
                           width, height, parent, menuOrId, instance, param);
  }
  return CreateWindowExA(exStyle, className, caption.c_str(), style, left, top, width, height,
                         parent, menuOrId, instance, param);
}

// The side must match the window's class: the ANSI procedure would read the UTF-16 text of a
// message such as WM_SETTEXT as bytes.
LRESULT SysDefWindowProc(HWND window, UINT msg, WPARAM wParam, LPARAM lParam) {
  return WideApi() ? DefWindowProcW(window, msg, wParam, lParam)
                   : DefWindowProcA(window, msg, wParam, lParam);
}

// The value returned may be a special handle and not a code address, so call it through
// SysCallWindowProc, never directly.
WNDPROC SysSubclassWindow(HWND window, WNDPROC proc) {
  const auto value = reinterpret_cast<LONG_PTR>(proc);
  return reinterpret_cast<WNDPROC>(WideApi() ? SetWindowLongPtrW(window, GWLP_WNDPROC, value)
                                             : SetWindowLongPtrA(window, GWLP_WNDPROC, value));
}

LRESULT SysCallWindowProc(WNDPROC proc, HWND window, UINT msg, WPARAM wParam, LPARAM lParam) {
  return WideApi() ? CallWindowProcW(proc, window, msg, wParam, lParam)
                   : CallWindowProcA(proc, window, msg, wParam, lParam);
}

// BOOL is kept because there are three outcomes: positive for a message, 0 for WM_QUIT and -1 for
// an error.
BOOL SysGetMessage(MSG& msg) {
  return WideApi() ? GetMessageW(&msg, nullptr, 0, 0) : GetMessageA(&msg, nullptr, 0, 0);
}

// True means the message has been processed already and must not be dispatched as well.
bool SysIsDialogMessage(HWND dialog, MSG& msg) {
  return (WideApi() ? IsDialogMessageW(dialog, &msg) : IsDialogMessageA(dialog, &msg)) != FALSE;
}

void SysDispatchMessage(const MSG& msg) {
  if (WideApi()) {
    DispatchMessageW(&msg);
  } else {
    DispatchMessageA(&msg);
  }
}

TWideText SysGetWindowTextWide(HWND window) {
  if (!WideApi()) return SystemWide(SysGetWindowText(window));
  const int length = GetWindowTextLengthW(window);
  // One unit more than the length, for the closing null; a length of 0 still gives a buffer of
  // one. For "Setup" the length is 5, the buffer 6, and the 5 units copied become the final size.
  TWideText text(static_cast<size_t>(length > 0 ? length : 0) + 1, u'\0');
  const int got = GetWindowTextW(window, WBuf(text), static_cast<int>(text.size()));
  text.resize(got > 0 ? static_cast<size_t>(got) : 0);
  return text;
}

std::string SysGetWindowText(HWND window) {
  if (WideApi()) return WideToCp936(SysGetWindowTextWide(window));
  const int length = GetWindowTextLengthA(window);
  std::string text(static_cast<size_t>(length > 0 ? length : 0) + 1, '\0');
  const int got = GetWindowTextA(window, &text[0], static_cast<int>(text.size()));
  text.resize(got > 0 ? static_cast<size_t>(got) : 0);
  return text;
}

bool SysGetWindowTextExact(HWND window, std::string& text) {
  if (!WideApi()) {
    text = SysGetWindowText(window);
    return true;
  }
  return WideToCp936Exact(SysGetWindowTextWide(window), text);
}

bool SysSetWindowText(HWND window, const std::string& text) {
  return (WideApi() ? SetWindowTextW(window, WStr(W(text)))
                    : SetWindowTextA(window, text.c_str())) != FALSE;
}

bool SysSetWindowTextWide(HWND window, const TWideText& text) {
  // Converts to the system's code page, the counterpart of SystemWide in SysGetWindowTextWide;
  // code page 936 plays no part here.
  if (!WideApi()) return SetWindowTextA(window, FromSystemWide(text).c_str()) != FALSE;
  return SetWindowTextW(window, WStr(text)) != FALSE;
}

int SysMessageBox(HWND owner, const std::string& text, const std::string& title, UINT flags) {
  return WideApi() ? MessageBoxW(owner, WStr(W(text)), WStr(W(title)), flags)
                   : MessageBoxA(owner, text.c_str(), title.c_str(), flags);
}

// The caller owns the font and frees it with DeleteObject.
HFONT SysCreateFont(int height, int weight, const std::string& face) {
  if (WideApi()) {
    return CreateFontW(height, 0, 0, 0, weight, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                       OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                       DEFAULT_PITCH | FF_DONTCARE, WStr(W(face)));
  }
  return CreateFontA(height, 0, 0, 0, weight, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                     OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                     DEFAULT_PITCH | FF_DONTCARE, face.c_str());
}

int SysDrawText(HDC dc, const std::string& text, RECT& rect, UINT format) {
  if (WideApi()) {
    const TWideText wide = W(text);
    // The count is in UTF-16 units, not bytes: "A" and one double-byte character are 3 bytes but 2
    // units, and passing 3 would draw past the text.
    return DrawTextW(dc, WStr(wide), static_cast<int>(wide.size()), &rect, format);
  }
  return DrawTextA(dc, text.c_str(), static_cast<int>(text.size()), &rect, format);
}

SIZE SysTextExtent(HDC dc, const std::string& text) {
  // Stays 0 by 0 when measuring fails, since the call's result is not looked at.
  SIZE size = {0, 0};
  if (WideApi()) {
    const TWideText wide = W(text);
    GetTextExtentPoint32W(dc, WStr(wide), static_cast<int>(wide.size()), &size);
  } else {
    GetTextExtentPoint32A(dc, text.c_str(), static_cast<int>(text.size()), &size);
  }
  return size;
}

void SysExtTextOut(HDC dc, int left, int top, UINT options, const RECT* rect,
                   const std::string& text) {
  if (WideApi()) {
    const TWideText wide = W(text);
    // The last argument, null, asks for the font's own character spacing.
    ExtTextOutW(dc, left, top, options, rect, WStr(wide), static_cast<UINT>(wide.size()), nullptr);
  } else {
    ExtTextOutA(dc, left, top, options, rect, text.c_str(), static_cast<UINT>(text.size()),
                nullptr);
  }
}

// The result is a handle in type only: a value above 32 means success, a lower one is an error
// code.
HINSTANCE SysShellOpen(const std::string& file) {
  if (WideApi()) return ShellExecuteW(nullptr, L"Open", WStr(W(file)), nullptr, nullptr, SW_SHOWNORMAL);
  return ShellExecuteA(nullptr, "Open", file.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
}

HWND SysFindWindow(const std::string& caption) {
  // The null class name lets a window of any class match.
  return WideApi() ? FindWindowW(nullptr, WStr(W(caption)))
                   : FindWindowA(nullptr, caption.c_str());
}
