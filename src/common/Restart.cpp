/*
 * Reboots Windows through ExitWindowsEx. On platform 2 it first enables SeShutdownPrivilege in the
 * process's own token, because NT refuses the call while that privilege is off.
 */
#include "Restart.h"

#include <windows.h>

#include "Handle.h"

void RestartComputer(int platformId) {
  // Platform 0, a failed version query, also goes this way.
  if (platformId != 2) {
    ExitWindowsEx(EWX_REBOOT, 0);
    return;
  }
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
