// Finding and working the windows of a running program from outside, as a user would:
// top-level windows by caption, controls by class and text, clicks by BM_CLICK, message
// boxes by their text. Texts are read with the wide functions, as the windows hold them, and
// compared in UTF-16: a text given as a std::string is code page 936, the package's, and is
// converted with W936 first. So the comparisons mean the same on every system code page. Every
// wait polls with a bounded timeout.
#pragma once

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "Wide.h"

namespace ui {

// The text of any window, also of another process's edit control (WM_GETTEXT is marshalled).
inline std::u16string Text(HWND hwnd) {
  DWORD_PTR len = 0;
  if (!SendMessageTimeoutW(hwnd, WM_GETTEXTLENGTH, 0, 0, SMTO_ABORTIFHUNG, 5000, &len)) return u"";
  std::u16string text(len + 1, u'\0');
  DWORD_PTR got = 0;
  SendMessageTimeoutW(hwnd, WM_GETTEXT, len + 1, reinterpret_cast<LPARAM>(&text[0]),
                      SMTO_ABORTIFHUNG, 5000, &got);
  text.resize(got <= len ? got : len);
  return text;
}

inline std::string ClassOf(HWND hwnd) {
  char name[128] = "";
  GetClassNameA(hwnd, name, sizeof name);
  return name;
}

// Polls cond every 20 ms until it holds or timeoutMs pass; true when it held.
inline bool WaitFor(const std::function<bool()>& cond, int timeoutMs = 10000) {
  const DWORD start = GetTickCount();
  for (;;) {
    if (cond()) return true;
    if (static_cast<int>(GetTickCount() - start) > timeoutMs) return false;
    Sleep(20);
  }
}

struct TopSearch {
  std::u16string prefix;
  DWORD pid;
  HWND found;
  std::vector<HWND> all;
};

inline BOOL CALLBACK FindTopProc(HWND hwnd, LPARAM param) {
  auto* s = reinterpret_cast<TopSearch*>(param);
  DWORD pid = 0;
  GetWindowThreadProcessId(hwnd, &pid);
  if (!IsWindowVisible(hwnd) || (s->pid != 0 && pid != s->pid)) return TRUE;
  wchar_t caption[512] = L"";
  GetWindowTextW(hwnd, caption, 512);
  const std::u16string text(reinterpret_cast<const char16_t*>(caption));
  if (text.compare(0, s->prefix.size(), s->prefix) != 0) return TRUE;
  if (s->found == nullptr) s->found = hwnd;
  s->all.push_back(hwnd);
  return TRUE;
}

// A visible top-level window whose caption begins with prefix; null when none.
inline HWND FindTop(const std::u16string& prefix, DWORD processId = 0) {
  TopSearch search{prefix, processId, nullptr, {}};
  EnumWindows(FindTopProc, reinterpret_cast<LPARAM>(&search));
  return search.found;
}
inline HWND FindTop(const std::string& prefix, DWORD processId = 0) {
  return FindTop(W936(prefix), processId);
}

// Every visible top-level window whose caption begins with prefix (a program's windows may
// share a caption, as the wizard and its status window do), topmost first.
inline std::vector<HWND> FindTops(const std::u16string& prefix, DWORD processId = 0) {
  TopSearch search{prefix, processId, nullptr, {}};
  EnumWindows(FindTopProc, reinterpret_cast<LPARAM>(&search));
  return search.all;
}

inline HWND WaitTop(const std::u16string& prefix, int timeoutMs = 20000, DWORD processId = 0) {
  HWND found = nullptr;
  WaitFor([&] { return (found = FindTop(prefix, processId)) != nullptr; }, timeoutMs);
  return found;
}
inline HWND WaitTop(const std::string& prefix, int timeoutMs = 20000, DWORD processId = 0) {
  return WaitTop(W936(prefix), timeoutMs, processId);
}

struct Control {
  HWND hwnd;
  std::string cls;
  std::u16string text;
  bool visible;  // the control and all its parents
  bool enabled;
  int checked;   // BM_GETCHECK for buttons, -1 otherwise
  RECT rect;     // relative to the top-level window's client area
};

struct ControlWalk {
  HWND top;
  std::vector<Control> out;
};

inline BOOL CALLBACK ControlWalkProc(HWND hwnd, LPARAM param) {
  auto* w = reinterpret_cast<ControlWalk*>(param);
  Control c;
  c.hwnd = hwnd;
  c.cls = ClassOf(hwnd);
  c.text = Text(hwnd);
  c.visible = IsWindowVisible(hwnd) != 0;
  c.enabled = IsWindowEnabled(hwnd) != 0;
  c.checked = -1;
  if (c.cls == "Button") {
    DWORD_PTR check = 0;
    SendMessageTimeoutA(hwnd, BM_GETCHECK, 0, 0, SMTO_ABORTIFHUNG, 5000, &check);
    c.checked = static_cast<int>(check);
  }
  GetWindowRect(hwnd, &c.rect);
  MapWindowPoints(HWND_DESKTOP, w->top, reinterpret_cast<POINT*>(&c.rect), 2);
  w->out.push_back(c);
  return TRUE;
}

// Every descendant of a top-level window, in Z-order (which is the tab order).
inline std::vector<Control> Controls(HWND top) {
  ControlWalk walk{top, {}};
  EnumChildWindows(top, ControlWalkProc, reinterpret_cast<LPARAM>(&walk));
  return walk.out;
}

// The first visible control of that class (case-insensitive; empty: any) and exact text.
inline HWND FindControl(HWND top, const std::string& cls, const std::u16string& text) {
  for (const Control& c : Controls(top)) {
    if (c.visible && (cls.empty() || lstrcmpiA(c.cls.c_str(), cls.c_str()) == 0) &&
        c.text == text) {
      return c.hwnd;
    }
  }
  return nullptr;
}
inline HWND FindControl(HWND top, const std::string& cls, const std::string& text) {
  return FindControl(top, cls, W936(text));
}
inline HWND FindControl(HWND top, const std::string& cls, const char* text) {
  return FindControl(top, cls, W936(text));
}

// Puts a text into a control (an edit), as the user's typing would leave it.
inline void SetText(HWND control, const std::u16string& text) {
  DWORD_PTR result = 0;
  SendMessageTimeoutW(control, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()),
                      SMTO_ABORTIFHUNG, 5000, &result);
}

// Presses a button as a click would; returns at once (the program handles it in its loop).
inline void Click(HWND button) { PostMessageA(button, BM_CLICK, 0, 0); }

// Clicks the middle of a window with the mouse, as a user's hand would: the system takes
// the click to whatever window accepts it there, and a disabled window accepts none (unlike
// BM_CLICK, which reaches a button whatever the state of its form).
inline void MouseClick(HWND window) {
  RECT r = {};
  GetWindowRect(window, &r);
  SetCursorPos((r.left + r.right) / 2, (r.top + r.bottom) / 2);
  INPUT press[2] = {};
  press[0].type = INPUT_MOUSE;
  press[0].mi.dwFlags = MOUSEEVENTF_LEFTDOWN;
  press[1].type = INPUT_MOUSE;
  press[1].mi.dwFlags = MOUSEEVENTF_LEFTUP;
  SendInput(2, press, sizeof(INPUT));
}

// Presses and releases a key as the keyboard would (SendInput), Shift held down around it when
// asked; the system gives it to the window with the keyboard focus in the foreground window.
inline void PressKey(WORD key, bool shift = false) {
  std::vector<INPUT> keys;
  auto add = [&](WORD vk, bool up) {
    INPUT in = {};
    in.type = INPUT_KEYBOARD;
    in.ki.wVk = vk;
    in.ki.dwFlags = up ? KEYEVENTF_KEYUP : 0;
    keys.push_back(in);
  };
  if (shift) add(VK_SHIFT, false);
  add(key, false);
  add(key, true);
  if (shift) add(VK_SHIFT, true);
  SendInput(static_cast<UINT>(keys.size()), keys.data(), sizeof(INPUT));
}

// Types the text's characters as keystrokes of those characters (ASCII).
inline void TypeText(const std::string& text) {
  for (char c : text) {
    INPUT in[2] = {};
    for (int i = 0; i < 2; ++i) {
      in[i].type = INPUT_KEYBOARD;
      in[i].ki.wScan = static_cast<unsigned char>(c);
      in[i].ki.dwFlags = KEYEVENTF_UNICODE | (i == 1 ? KEYEVENTF_KEYUP : 0);
    }
    SendInput(2, in, sizeof(INPUT));
  }
}

// The window with the keyboard focus in the thread of top, another program's too; null when
// none.
inline HWND FocusOf(HWND top) {
  GUITHREADINFO info = {};
  info.cbSize = sizeof info;
  return GetGUIThreadInfo(GetWindowThreadProcessId(top, nullptr), &info) ? info.hwndFocus
                                                                         : nullptr;
}

// Replaces the text of a control of another program, as WM_SETTEXT does.
inline void SetText(HWND control, const std::string& text) {
  DWORD_PTR unused = 0;
  SendMessageTimeoutA(control, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()),
                      SMTO_ABORTIFHUNG, 5000, &unused);
}

struct BoxSearch {
  DWORD pid;
  HWND found;
};

inline BOOL CALLBACK FindBoxProc(HWND hwnd, LPARAM param) {
  auto* s = reinterpret_cast<BoxSearch*>(param);
  DWORD pid = 0;
  GetWindowThreadProcessId(hwnd, &pid);
  if (pid == s->pid && IsWindowVisible(hwnd) && ClassOf(hwnd) == "#32770") {
    s->found = hwnd;
    return FALSE;
  }
  return TRUE;
}

// A message box (#32770) of that process, visible; null when none.
inline HWND FindMessageBox(DWORD processId) {
  BoxSearch search{processId, nullptr};
  EnumWindows(FindBoxProc, reinterpret_cast<LPARAM>(&search));
  return search.found;
}

// The message of a message box: its static control 0xFFFF.
inline std::u16string MessageBoxText(HWND box) {
  HWND label = GetDlgItem(box, 0xFFFF);
  return label != nullptr ? Text(label) : std::u16string();
}

// Answers a message box with one of its buttons (IDOK, IDYES, IDNO).
inline void AnswerMessageBox(HWND box, int buttonId) {
  PostMessageA(box, WM_COMMAND, MAKEWPARAM(buttonId, BN_CLICKED),
               reinterpret_cast<LPARAM>(GetDlgItem(box, buttonId)));
}

}  // namespace ui
