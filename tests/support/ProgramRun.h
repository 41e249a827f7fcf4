// A Windows program started by a test as a user would start it, ended when the test ends if
// it is still running.
#pragma once

#include <windows.h>

#include <string>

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

  // Starts the program in the folder; false when it cannot be started.
  bool Start(const std::string& program, const std::string& folder) {
    STARTUPINFOA si = {};
    si.cb = sizeof si;
    std::string cmd = "\"" + program + "\"";
    return CreateProcessA(nullptr, &cmd[0], nullptr, nullptr, FALSE, 0, nullptr, folder.c_str(),
                          &si, &FInfo) != 0;
  }

  DWORD Id() const { return FInfo.dwProcessId; }
  HANDLE Handle() const { return FInfo.hProcess; }
  // True when the program ended within the time.
  bool WaitExit(DWORD timeoutMs = 20000) const {
    return WaitForSingleObject(FInfo.hProcess, timeoutMs) == WAIT_OBJECT_0;
  }

private:
  PROCESS_INFORMATION FInfo = {};
};
