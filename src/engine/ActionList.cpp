// Action lists: the programs, windows and services that the installation stops before it
// changes anything and starts or opens afterwards, from numbered keys of interface.ini.
#include <windows.h>

#include "Errors.h"
#include "InstCodes.h"
#include "InstallEngine.h"
#include "InterfaceSchema.h"
#include "Services.h"
#include "StatusWork.h"
#include "SysServices.h"
#include "SysWindows.h"

namespace {

bool StartsWith(const std::string& text, const char* prefix) {
  return text.compare(0, std::char_traits<char>::length(prefix), prefix) == 0;
}

// Stop direction: a running service is stopped only with the user's consent.
// Returns 1 done, 0 declined, -1 failed.
int StopService(TInstallEngine& installer, const std::string& name) {
  TServiceHandle manager(OpenSCManagerA(nullptr, nullptr, GENERIC_EXECUTE));
  TServiceHandle service(SysOpenService(manager.Get(), name, SERVICE_ALL_ACCESS));
  SERVICE_STATUS status = {};
  if (!QueryServiceStatus(service.Get(), &status) || status.dwCurrentState != SERVICE_RUNNING) {
    return 1;
  }
  installer.Ui().Beep();
  const std::string question =
      FormatMsg("服务 \"%s\" 正在运行，必须停止才能继续安装，是否要停止？", name);
  if (!installer.Ui().Ask(qkWarning, question)) return 0;
  installer.ShowStatus(FormatMsg("停止服务 \"%s\"...", name));
  const bool stopped = ControlService(service.Get(), SERVICE_CONTROL_STOP, &status) != 0;
  // A fixed wait for the service to wind down; its state is not polled.
  Sleep(installer.FTimings.StopWait);
  return stopped ? 1 : -1;
}

// Start direction: up to 51 attempts, 100 ms apart. An attempt that fails with
// ERROR_SERVICE_REQUEST_TIMEOUT is the last: the manager started the program and waited its
// own time for it to answer (10 s under Wine, 30 s on Windows), so every further attempt would
// wait as long again and hold the wizard for minutes (51 of them: 8.5 minutes under Wine).
bool StartService(TInstallEngine& installer, const std::string& name) {
  const uint32_t retry = installer.FTimings.StartRetry;
  TServiceHandle manager(OpenSCManagerA(nullptr, nullptr, GENERIC_EXECUTE));
  TServiceHandle service(SysOpenService(manager.Get(), name, SERVICE_ALL_ACCESS));
  installer.ShowStatus(FormatMsg("启动服务 \"%s\"...", name));
  for (int attempt = 0; attempt < kServiceAttempts; ++attempt) {
    if (StartServiceA(service.Get(), 0, nullptr)) return true;
    if (GetLastError() == ERROR_SERVICE_REQUEST_TIMEOUT) return false;
    Sleep(retry);
  }
  return false;
}

}  // namespace

bool ControlProgram(const std::string& text, bool stop) {
  if (stop) {
    HWND window = SysFindWindow(text);
    // CloseWindow minimises the window; its result is what counts.
    return window != nullptr && CloseWindow(window) != 0;
  }
  const HINSTANCE result = SysShellOpen(text);
  return reinterpret_cast<INT_PTR>(result) > 32;
}

void RaiseActionError(IInstallUi& ui, const std::string& text, bool stop) {
  ui.StatusHide();
  throw Exception(FormatMsg(stop ? "无法停止服务或应用程序 \"%s\"！" : "无法启动服务或应用程序 \"%s\"！",
                            text));
}

bool TInstallEngine::RunActionList(const TInterfaceFamily& list, bool stop) {
  TStatusWork work(FUi);
  TStringList entries;
  ReadIniList(entries, list);
  for (const std::string& entry : entries.Lines) {
    if (!RunAction(entry, stop)) return false;
  }
  return true;
}

bool TInstallEngine::RunAction(const std::string& entry, bool stop) {
  const bool nt = FPlatformId == 2;
  std::string program;
  if (entry.empty() || entry[0] != '<') {
    program = entry;
  } else if (StartsWith(entry, kWindows98Tag)) {
    if (nt) return true;
    program = entry.substr(std::char_traits<char>::length(kWindows98Tag));
  } else if (StartsWith(entry, kWindows2000Tag)) {
    if (!nt) return true;
    // Service names are taken exactly as written, without substitution.
    const std::string name = entry.substr(std::char_traits<char>::length(kWindows2000Tag));
    if (stop) {
      const int outcome = StopService(*this, name);
      if (outcome < 0) RaiseActionError(FUi, name, stop);
      return outcome > 0;
    }
    if (!StartService(*this, name)) RaiseActionError(FUi, name, stop);
    return true;
  } else {
    // A "<" that opens neither tag: the entry is skipped.
    return true;
  }
  program = ReplaceAll(program, "(ApplicationDir)", FAppDir);
  if (!ControlProgram(program, stop)) RaiseActionError(FUi, program, stop);
  return true;
}
