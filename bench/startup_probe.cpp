// Start-up probe: starts a program and waits until its first page is on the screen, that is a
// visible top-level window of that process whose caption begins with CAPTION, holding a
// visible control whose class begins with CLASS, with nothing of it left to paint (neither
// the window nor any visible control has an update region). Then ends the program.
//   startup_probe CAPTION CLASS PROGRAM [ARGS...]
// With STARTUP_PROBE_ANY_PROCESS set, the window may belong to a process that the program
// started (a packed installer's Setup.exe); that process is ended first, then the program.
// Prints
//   launch_ms=<from just before CreateProcess to the painted page>
//   found_ms=<from then to the first sight of the visible window, painted or not>
//   launched_unix_ms=<wall clock just before CreateProcess>  painted_unix_ms=<wall clock then>
// The wall-clock figures let the caller measure from its own start of "wine", which with a
// stopped Wine server includes starting the server.
//
// The probe imports only KERNEL32 when it starts: USER32 is loaded after the program has been
// started, so that with a cold Wine server the probe's own window-system set-up (the desktop
// process and the like) is not done before the measured program starts but by whichever
// comes first, as for a program started alone.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

struct User32 {
  decltype(&EnumWindows) enumWindows;
  decltype(&EnumChildWindows) enumChildWindows;
  decltype(&GetWindowThreadProcessId) getWindowThreadProcessId;
  decltype(&IsWindowVisible) isWindowVisible;
  decltype(&GetWindowTextA) getWindowTextA;
  decltype(&GetClassNameA) getClassNameA;
  decltype(&GetUpdateRect) getUpdateRect;
};
User32 user;

template <class F>
void Load(HMODULE dll, const char* name, F& fn) {
  fn = reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(dll, name)));
}

bool LoadUser32() {
  HMODULE dll = LoadLibraryA("user32.dll");
  if (dll == nullptr) return false;
  Load(dll, "EnumWindows", user.enumWindows);
  Load(dll, "EnumChildWindows", user.enumChildWindows);
  Load(dll, "GetWindowThreadProcessId", user.getWindowThreadProcessId);
  Load(dll, "IsWindowVisible", user.isWindowVisible);
  Load(dll, "GetWindowTextA", user.getWindowTextA);
  Load(dll, "GetClassNameA", user.getClassNameA);
  Load(dll, "GetUpdateRect", user.getUpdateRect);
  return user.enumWindows && user.enumChildWindows && user.getWindowThreadProcessId &&
         user.isWindowVisible && user.getWindowTextA && user.getClassNameA && user.getUpdateRect;
}

struct Search {
  DWORD pid;
  const char* caption;
  const char* cls;
  HWND top;
  bool controlFound;
  bool dirty;
};

bool StartsWith(const char* text, const char* prefix) {
  return _strnicmp(text, prefix, std::strlen(prefix)) == 0;
}

BOOL CALLBACK ChildProc(HWND hwnd, LPARAM param) {
  auto* s = reinterpret_cast<Search*>(param);
  if (!user.isWindowVisible(hwnd)) return TRUE;
  char cls[128] = "";
  user.getClassNameA(hwnd, cls, sizeof cls);
  if (StartsWith(cls, s->cls)) s->controlFound = true;
  if (user.getUpdateRect(hwnd, nullptr, FALSE)) s->dirty = true;
  return TRUE;
}

BOOL CALLBACK TopProc(HWND hwnd, LPARAM param) {
  auto* s = reinterpret_cast<Search*>(param);
  DWORD pid = 0;
  user.getWindowThreadProcessId(hwnd, &pid);
  if ((s->pid != 0 && pid != s->pid) || !user.isWindowVisible(hwnd)) return TRUE;
  char caption[512] = "";
  user.getWindowTextA(hwnd, caption, sizeof caption);
  if (!StartsWith(caption, s->caption)) return TRUE;
  s->top = hwnd;
  return FALSE;
}

// True when the page is found and painted; found tells whether the window is there.
HWND gTop = nullptr;  // the page's window, once found

bool PagePainted(DWORD pid, const char* caption, const char* cls, bool& found) {
  Search s{pid, caption, cls, nullptr, false, false};
  user.enumWindows(TopProc, reinterpret_cast<LPARAM>(&s));
  found = s.top != nullptr;
  gTop = s.top;
  if (s.top == nullptr) return false;
  if (user.getUpdateRect(s.top, nullptr, FALSE)) return false;
  user.enumChildWindows(s.top, ChildProc, reinterpret_cast<LPARAM>(&s));
  return s.controlFound && !s.dirty;
}

// Milliseconds since 1970 by the wall clock; under Wine the host's clock.
double UnixMs() {
  FILETIME ft;
  GetSystemTimePreciseAsFileTime(&ft);
  ULARGE_INTEGER t;
  t.LowPart = ft.dwLowDateTime;
  t.HighPart = ft.dwHighDateTime;
  return (t.QuadPart - 116444736000000000ULL) / 10000.0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: startup_probe CAPTION CLASS PROGRAM [ARGS...]\n");
    return 2;
  }
  std::string command;
  for (int i = 3; i < argc; ++i) {
    if (i > 3) command += ' ';
    command += std::string("\"") + argv[i] + "\"";
  }
  std::string folder = argv[3];
  folder.resize(folder.find_last_of("\\/") == std::string::npos ? 0 : folder.find_last_of("\\/"));

  STARTUPINFOA si = {};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi = {};
  LARGE_INTEGER freq, start, now;
  QueryPerformanceFrequency(&freq);
  const double launched = UnixMs();
  QueryPerformanceCounter(&start);
  if (!CreateProcessA(nullptr, &command[0], nullptr, nullptr, FALSE, 0, nullptr,
                      folder.empty() ? nullptr : folder.c_str(), &si, &pi)) {
    std::fprintf(stderr, "startup_probe: cannot start %s (error %lu)\n", command.c_str(),
                 GetLastError());
    return 1;
  }
  int status = 0;
  if (!LoadUser32()) {
    std::fprintf(stderr, "startup_probe: cannot load USER32\n");
    status = 1;
  } else {
    double foundMs = -1;
    const DWORD pid = std::getenv("STARTUP_PROBE_ANY_PROCESS") ? 0 : pi.dwProcessId;
    for (;;) {
      bool found = false;
      const bool painted = PagePainted(pid, argv[1], argv[2], found);
      QueryPerformanceCounter(&now);
      const double ms = 1000.0 * (now.QuadPart - start.QuadPart) / freq.QuadPart;
      if (found && foundMs < 0) foundMs = ms;
      if (painted) {
        std::printf("launch_ms=%.1f\nfound_ms=%.1f\nlaunched_unix_ms=%.1f\npainted_unix_ms=%.1f\n",
                    ms, foundMs, launched, UnixMs());
        break;
      }
      if (now.QuadPart - start.QuadPart > 60 * freq.QuadPart) {
        std::fprintf(stderr, "startup_probe: no painted page of %s within 60 s\n",
                     command.c_str());
        status = 1;
        break;
      }
      if (WaitForSingleObject(pi.hProcess, 2) == WAIT_OBJECT_0) {
        std::fprintf(stderr, "startup_probe: %s ended before its page was seen\n",
                     command.c_str());
        status = 1;
        break;
      }
    }
  }
  DWORD owner = 0;
  if (gTop != nullptr) user.getWindowThreadProcessId(gTop, &owner);
  if (owner != 0 && owner != pi.dwProcessId) {
    if (HANDLE child = OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, owner)) {
      TerminateProcess(child, 0);
      WaitForSingleObject(child, 10000);
      CloseHandle(child);
    }
    // The program that started it cleans up after it.
    WaitForSingleObject(pi.hProcess, 20000);
  }
  TerminateProcess(pi.hProcess, 0);
  WaitForSingleObject(pi.hProcess, 10000);
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  return status;
}
