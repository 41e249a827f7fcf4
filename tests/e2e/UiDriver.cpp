// UiDriver: works a running program's windows from the command line, for scripts that
// drive the wizard (scripts/demo.sh). Arguments come in as the shell gives them and are
// compared in the system code page; output is UTF-8.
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

std::string FromWide(const wchar_t* text, UINT codePage) {
  int len = WideCharToMultiByte(codePage, 0, text, -1, nullptr, 0, nullptr, nullptr);
  if (len <= 1) return std::string();
  std::string out(static_cast<size_t>(len), '\0');
  WideCharToMultiByte(codePage, 0, text, -1, &out[0], len, nullptr, nullptr);
  out.resize(static_cast<size_t>(len - 1));
  return out;
}

std::string ToUtf8(const std::string& ansi) {
  int len = MultiByteToWideChar(CP_ACP, 0, ansi.c_str(), -1, nullptr, 0);
  std::wstring wide(static_cast<size_t>(len > 0 ? len : 1), L'\0');
  MultiByteToWideChar(CP_ACP, 0, ansi.c_str(), -1, &wide[0], len);
  return FromWide(wide.c_str(), CP_UTF8);
}

void Print(const std::string& ansiLine) {
  const std::string line = ToUtf8(ansiLine) + "\n";
  fwrite(line.data(), 1, line.size(), stdout);
  fflush(stdout);
}

int Fail(const std::string& why) {
  const std::string line = "UiDriver: " + ToUtf8(why) + "\n";
  fwrite(line.data(), 1, line.size(), stderr);
  return 1;
}

}  // namespace

int main() {
  int argc = 0;
  wchar_t** wargv = CommandLineToArgvW(GetCommandLineW(), &argc);
  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i) args.push_back(FromWide(wargv[i], CP_ACP));
  LocalFree(wargv);
  if (args.size() < 2) return Fail("usage: UiDriver COMMAND CAPTION-PREFIX [ARGS]");
  const std::string& command = args[0];
  const std::string& prefix = args[1];
  auto timeoutAt = [&](size_t i) { return args.size() > i ? std::atoi(args[i].c_str()) : 20000; };

  if (command == "wait-gone") {
    if (!ui::WaitFor([&] { return ui::FindTop(prefix) == nullptr; }, timeoutAt(2))) {
      return Fail("window still there: " + prefix);
    }
    return 0;
  }
  const int waitMs = command == "wait" ? timeoutAt(2) : 20000;
  HWND top = ui::WaitTop(prefix, waitMs);
  if (top == nullptr) return Fail("no window: " + prefix);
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
  auto findIn = [&](const std::string& cls, const std::string& text, HWND& owner) -> HWND {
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
    if (box != nullptr) return Fail("message box: " + ui::MessageBoxText(box));
    if (findIn("", args[2], owner) == nullptr) return Fail("no control: " + args[2]);
  } else if (command == "click" && args.size() >= 3) {
    HWND button = nullptr, owner = nullptr;
    ui::WaitFor([&] {
      button = findIn("Button", args[2], owner);
      return button != nullptr && IsWindowEnabled(button);
    }, 5000);
    if (button == nullptr || !IsWindowEnabled(button)) return Fail("no enabled button: " + args[2]);
    ui::Click(button);
  } else if (command == "answer" && args.size() >= 3) {
    DWORD pid = 0;
    GetWindowThreadProcessId(top, &pid);
    HWND box = nullptr;
    if (!ui::WaitFor([&] { return (box = ui::FindMessageBox(pid)) != nullptr; }, 20000)) {
      return Fail("no message box");
    }
    Print(ui::MessageBoxText(box));
    const int id = args[2] == "yes" ? IDYES : args[2] == "no" ? IDNO : IDOK;
    ui::AnswerMessageBox(box, id);
  } else if (command == "rect") {
    RECT r;
    GetWindowRect(top, &r);
    Print(std::to_string(r.right - r.left) + "x" + std::to_string(r.bottom - r.top) + "+" +
          std::to_string(r.left) + "+" + std::to_string(r.top));
  } else if (command == "dump") {
    Print("window \"" + ui::Text(top) + "\"");
    for (const ui::Control& c : ui::Controls(top)) {
      if (!c.visible) continue;
      // At most about 60 bytes, cut between characters.
      size_t cut = 0;
      while (cut < c.text.size() && cut < 60) {
        cut += IsDBCSLeadByte(static_cast<BYTE>(c.text[cut])) ? 2 : 1;
      }
      std::string text = c.text.substr(0, cut) + (cut < c.text.size() ? "..." : "");
      for (char& ch : text) {
        if (ch == '\r' || ch == '\n') ch = ' ';
      }
      char place[96];
      snprintf(place, sizeof place, "%-14s %-8s %s (%ld,%ld %ldx%ld)", c.cls.c_str(),
               c.enabled ? "enabled" : "disabled",
               c.checked < 0 ? "         " : c.checked ? "checked  " : "unchecked",
               static_cast<long>(c.rect.left), static_cast<long>(c.rect.top),
               static_cast<long>(c.rect.right - c.rect.left),
               static_cast<long>(c.rect.bottom - c.rect.top));
      Print(std::string("  ") + place + " \"" + text + "\"");
    }
  } else if (command == "close") {
    PostMessageA(top, WM_CLOSE, 0, 0);
  } else {
    return Fail("unknown command: " + command);
  }
  return 0;
}
