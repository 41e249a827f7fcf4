// A Windows program started by a test as a user would start it, ended when the test ends if
// it is still running.
#pragma once

#include <windows.h>

#include <cstdio>
#include <string>

#include "Wide.h"

class TProgramRun {
public:
  TProgramRun() = default;
  ~TProgramRun() {
    if (FInfo.hProcess == nullptr) return;
    if (WaitForSingleObject(FInfo.hProcess, 0) == WAIT_TIMEOUT) {
      TerminateProcess(FInfo.hProcess, 1);
      WaitForSingleObject(FInfo.hProcess, 10000);
    }
    CloseHandle(FInfo.hProcess);
    CloseHandle(FInfo.hThread);
  }
  TProgramRun(const TProgramRun&) = delete;
  TProgramRun& operator=(const TProgramRun&) = delete;

  // Starts the program in the folder (both code page 936); false when it cannot be started.
  bool Start(const std::string& program, const std::string& folder) {
    return StartWide(W936(program), W936(folder));
  }
  // The same with names in UTF-16.
  bool StartWide(const std::u16string& program, const std::u16string& folder,
                 const std::u16string& arguments = std::u16string()) {
    STARTUPINFOW si = {};
    si.cb = sizeof si;
    std::u16string cmd = u"\"" + program + u"\"" + (arguments.empty() ? u"" : u" " + arguments);
    // Once more after a pause when the system refuses: under Wine, on a busy machine, the
    // start of a new process has failed now and then where the same call went through
    // before and after. A program that cannot start fails both times.
    for (int attempt = 0; attempt < 2; ++attempt) {
      if (attempt > 0) {
        fprintf(stderr, "TProgramRun: start refused (system error %lu), trying once more\n",
                static_cast<unsigned long>(FStartError));
        Sleep(2000);
      }
      if (CreateProcessW(nullptr, reinterpret_cast<wchar_t*>(&cmd[0]), nullptr, nullptr, FALSE,
                         0, nullptr, WPtr(folder), &si, &FInfo)) {
        return true;
      }
      FStartError = GetLastError();
    }
    return false;
  }
  // Why the last refused start was refused, for a failure's message: "system error N".
  std::string StartError() const { return "system error " + std::to_string(FStartError); }

  DWORD Id() const { return FInfo.dwProcessId; }
  HANDLE Handle() const { return FInfo.hProcess; }
  // True when the program ended within the time.
  bool WaitExit(DWORD timeoutMs = 20000) const {
    return WaitForSingleObject(FInfo.hProcess, timeoutMs) == WAIT_OBJECT_0;
  }

private:
  PROCESS_INFORMATION FInfo = {};
  DWORD FStartError = 0;
};
