// DemoService: the Windows service that the demo package installs. It runs until the
// service manager asks it to stop.
#include <windows.h>

namespace {

// Not const, because the service table entry takes a plain char pointer.
char kName[] = "TavrickDemoService";
SERVICE_STATUS_HANDLE gStatusHandle = nullptr;
HANDLE gStop = nullptr;

void Report(DWORD state) {
  SERVICE_STATUS status = {};
  status.dwServiceType = SERVICE_WIN32_OWN_PROCESS;
  status.dwCurrentState = state;
  // Stop is accepted only in the running state, so the pending and stopped reports offer no
  // controls.
  status.dwControlsAccepted = state == SERVICE_RUNNING ? SERVICE_ACCEPT_STOP : 0;
  SetServiceStatus(gStatusHandle, &status);
}

DWORD WINAPI Handler(DWORD control, DWORD, void*, void*) {
  if (control == SERVICE_CONTROL_STOP || control == SERVICE_CONTROL_SHUTDOWN) {
    Report(SERVICE_STOP_PENDING);
    SetEvent(gStop);
  }
  return NO_ERROR;
}

void WINAPI ServiceMain(DWORD, char**) {
  gStatusHandle = RegisterServiceCtrlHandlerExA(kName, Handler, nullptr);
  if (gStatusHandle == nullptr) return;
  // Created before SERVICE_RUNNING is reported, since that report is what lets a stop through to
  // Handler, which signals this event.
  gStop = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  Report(SERVICE_RUNNING);
  WaitForSingleObject(gStop, INFINITE);
  CloseHandle(gStop);
  Report(SERVICE_STOPPED);
}

}  // namespace

int main() {
  // The null pair ends the table. The dispatcher call returns once the service has stopped, or
  // fails, giving exit code 1, when the program is started outside the service manager.
  SERVICE_TABLE_ENTRYA table[] = {{kName, ServiceMain}, {nullptr, nullptr}};
  return StartServiceCtrlDispatcherA(table) ? 0 : 1;
}
