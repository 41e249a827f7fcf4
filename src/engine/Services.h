// Services: the small pieces behind the CreateService command that need no form state.
#pragma once

#include "ScriptWalk.h"

#include <windows.h>
#include <winsvc.h>

#include <cstdint>
#include <string>

#include "InstallUi.h"

// A service-manager call is attempted this many times, with a wait after each failure (the
// last one included; TTimings::ServiceRetry, 200 ms): about ten seconds in all.
constexpr int kServiceAttempts = 51;


// Owns one handle of the service manager (a manager or a service) and closes it when it
// goes out of scope, so no exit path, error or not, leaks it. Not copyable.
class TServiceHandle {
public:
  explicit TServiceHandle(SC_HANDLE handle = nullptr) : FHandle(handle) {}
  ~TServiceHandle() {
    if (FHandle != nullptr) CloseServiceHandle(FHandle);
  }
  TServiceHandle(const TServiceHandle&) = delete;
  TServiceHandle& operator=(const TServiceHandle&) = delete;

  SC_HANDLE Get() const { return FHandle; }
  explicit operator bool() const { return FHandle != nullptr; }

private:
  SC_HANDLE FHandle;
};

// Calls attempt() until it returns true, at most kServiceAttempts times, and calls wait()
// after every failed attempt, the last one included. True when an attempt succeeded.
template <class Attempt, class Wait>
bool RetryServiceCall(Attempt attempt, Wait wait) {
  for (int i = 0; i < kServiceAttempts; ++i) {
    if (attempt()) return true;
    wait();
  }
  return false;
}

// The binary path as it goes to the service manager. Unquoted, "C:\Program Files\a.exe"
// would let the system start "C:\Program.exe", so the program part of a path with a blank is
// put in double quotes and its arguments follow unchanged:
// - a path that starts with a double quote (after any leading blanks) or holds no blank or
//   tab is unchanged;
// - the program part is the whole text when it names an existing file, otherwise the text
//   up to and including the first ".exe" (any case) that a blank, a tab or the end follows;
// - a path with neither is unchanged.
std::string QuoteServicePath(const std::string& path);

// The program-or-window action of an action list: in the stop direction the top-level window
// captioned text is minimised (CloseWindow; false when there is none), in the start direction
// the shell opens text. True on success.
bool ControlProgram(const std::string& text, bool stop);

// Hides the status and raises the stop or start error for the text.
[[noreturn]] void RaiseActionError(IInstallUi& ui, const std::string& text, bool stop);
