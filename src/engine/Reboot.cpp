// RebootSystem: asks Windows to restart the computer. Nothing is reported either way.
#include <windows.h>

#include "Handle.h"
#include "InstallEngine.h"

void TInstallEngine::RebootSystem() {
  if (FPlatformId != 2) {
    ExitWindowsEx(EWX_REBOOT, 0);
    return;
  }
  // The NT family restarts only for a process that holds the shutdown privilege.
  HANDLE opened = nullptr;
  OpenProcessToken(GetCurrentProcess(), TOKEN_ADJUST_PRIVILEGES | TOKEN_QUERY, &opened);
  {
    THandle token(opened);
    TOKEN_PRIVILEGES privileges = {};
    if (!LookupPrivilegeValueA(nullptr, "SeShutdownPrivilege", &privileges.Privileges[0].Luid))
      return;
    privileges.PrivilegeCount = 1;
    privileges.Privileges[0].Attributes = SE_PRIVILEGE_ENABLED;
    DWORD returned = 0;
    AdjustTokenPrivileges(token.Get(), FALSE, &privileges, 0, nullptr, &returned);
  }
  ExitWindowsEx(EWX_SHUTDOWN | EWX_REBOOT, 0);
}
