// UiDriver: works a running program's windows from the command line, for scripts that
// drive the wizard (scripts/demo.sh). Arguments come in UTF-16, as the shell gives them, and
// are compared with the windows' texts in UTF-16, whatever the system's code page; output is
// UTF-8.
//   UiDriver wait CAPTION-PREFIX [MS]          wait for the window, print its caption
//   UiDriver wait-control CAPTION-PREFIX TEXT [MS]   wait for a visible control with TEXT
//                                              (fails at once on a message box, printing it)
//   UiDriver click CAPTION-PREFIX TEXT         press the visible, enabled button with TEXT
//   UiDriver answer CAPTION-PREFIX ok|yes|no   answer the message box of the window's program
//   UiDriver rect CAPTION-PREFIX               print the window's place as WxH+X+Y
//   UiDriver dump CAPTION-PREFIX               print every control: class, state, place, text
//   UiDriver close CAPTION-PREFIX              ask the window to close
//   UiDriver wait-gone CAPTION-PREFIX [MS]     wait until no such window is visible
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "UiDriver.h"

namespace {

void Print(const std::u16string& line) {
  const std::string text = Utf8Of(line) + "\n";
  fwrite(text.data(), 1, text.size(), stdout);
  fflush(stdout);
}

int Fail(const std::u16string& why) {
  const std::string line = "UiDriver: " + Utf8Of(why) + "\n";
  fwrite(line.data(), 1, line.size(), stderr);
  return 1;
}

std::u16string U(const std::string& ascii) { return std::u16string(ascii.begin(), ascii.end()); }

}  // namespace

int main() {
  // The windows' places in the screen's real pixels, also of a program aware of the DPI
  // (otherwise the system would give them scaled to 96 dpi, and a screenshot cut by them
  // would miss part of the window).
  typedef BOOL(WINAPI * SetContextFn)(HANDLE);
  if (auto set = reinterpret_cast<SetContextFn>(reinterpret_cast<void*>(
          GetProcAddress(GetModuleHandleA("user32.dll"), "SetProcessDpiAwarenessContext")))) {
    set(reinterpret_cast<HANDLE>(static_cast<LONG_PTR>(-4)));  // per monitor, version 2
  }
  int argc = 0;
  wchar_t** wargv = CommandLineToArgvW(GetCommandLineW(), &argc);
  std::vector<std::u16string> args;
  for (int i = 1; i < argc; ++i) args.push_back(reinterpret_cast<const char16_t*>(wargv[i]));
  LocalFree(wargv);
  if (args.size() < 2) return Fail(u"usage: UiDriver COMMAND CAPTION-PREFIX [ARGS]");
  const std::string command = Utf8Of(args[0]);
  const std::u16string& prefix = args[1];
  auto timeoutAt = [&](size_t i) { return args.size() > i ? std::atoi(Utf8Of(args[i]).c_str()) : 20000; };

  if (command == "wait-gone") {
    if (!ui::WaitFor([&] { return ui::FindTop(prefix) == nullptr; }, timeoutAt(2))) {
      return Fail(u"window still there: " + prefix);
    }
    return 0;
  }
  const int waitMs = command == "wait" ? timeoutAt(2) : 20000;
  HWND top = ui::WaitTop(prefix, waitMs);
  if (top == nullptr) return Fail(u"no window: " + prefix);
  // Of several windows with that caption, the one with the most controls (the wizard rather
  // than its status window).
  auto richest = [&] {
    HWND best = nullptr;
    size_t most = 0;
    for (HWND w : ui::FindTops(prefix)) {
      const size_t n = ui::Controls(w).size();
      if (best == nullptr || n > most) best = w, most = n;
    }
    return best != nullptr ? best : top;
  };
  // The control with that text in any window with that caption; null when none.
  auto findIn = [&](const std::string& cls, const std::u16string& text, HWND& owner) -> HWND {
    for (HWND w : ui::FindTops(prefix)) {
      if (HWND c = ui::FindControl(w, cls, text)) {
        owner = w;
        return c;
      }
    }
    return nullptr;
  };
  top = richest();

  if (command == "wait") {
    Print(ui::Text(top));
  } else if (command == "wait-control" && args.size() >= 3) {
    // A message box of the program ends the wait: its text tells what went wrong.
    DWORD pid = 0;
    GetWindowThreadProcessId(top, &pid);
    HWND box = nullptr, owner = nullptr;
    ui::WaitFor([&] {
      box = ui::FindMessageBox(pid);
      return box != nullptr || findIn("", args[2], owner) != nullptr;
    }, timeoutAt(3));
    if (box != nullptr) return Fail(u"message box: " + ui::MessageBoxText(box));
    if (findIn("", args[2], owner) == nullptr) return Fail(u"no control: " + args[2]);
  } else if (command == "click" && args.size() >= 3) {
    HWND button = nullptr, owner = nullptr;
    ui::WaitFor([&] {
      button = findIn("Button", args[2], owner);
      return button != nullptr && IsWindowEnabled(button);
    }, 5000);
    if (button == nullptr || !IsWindowEnabled(button)) return Fail(u"no enabled button: " + args[2]);
    ui::Click(button);
  } else if (command == "answer" && args.size() >= 3) {
    DWORD pid = 0;
    GetWindowThreadProcessId(top, &pid);
    HWND box = nullptr;
    if (!ui::WaitFor([&] { return (box = ui::FindMessageBox(pid)) != nullptr; }, 20000)) {
      return Fail(u"no message box");
    }
    Print(ui::MessageBoxText(box));
    const int id = args[2] == u"yes" ? IDYES : args[2] == u"no" ? IDNO : IDOK;
    ui::AnswerMessageBox(box, id);
  } else if (command == "rect") {
    RECT r;
    GetWindowRect(top, &r);
    Print(U(std::to_string(r.right - r.left) + "x" + std::to_string(r.bottom - r.top) + "+" +
            std::to_string(r.left) + "+" + std::to_string(r.top)));
  } else if (command == "dump") {
    Print(u"window \"" + ui::Text(top) + u"\"");
    for (const ui::Control& c : ui::Controls(top)) {
      if (!c.visible) continue;
      // At most 40 characters.
      std::u16string text = c.text.substr(0, 40) + (c.text.size() > 40 ? u"..." : u"");
      for (char16_t& ch : text) {
        if (ch == u'\r' || ch == u'\n') ch = u' ';
      }
      char place[96];
      snprintf(place, sizeof place, "%-14s %-8s %s (%ld,%ld %ldx%ld)", c.cls.c_str(),
               c.enabled ? "enabled" : "disabled",
               c.checked < 0 ? "         " : c.checked ? "checked  " : "unchecked",
               static_cast<long>(c.rect.left), static_cast<long>(c.rect.top),
               static_cast<long>(c.rect.right - c.rect.left),
               static_cast<long>(c.rect.bottom - c.rect.top));
      Print(U(std::string("  ") + place + " \"") + text + u"\"");
    }
  } else if (command == "close") {
    PostMessageA(top, WM_CLOSE, 0, 0);
  } else {
    return Fail(u"unknown command: " + args[0]);
  }
  return 0;
}
