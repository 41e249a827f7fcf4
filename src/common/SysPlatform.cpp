/*
 * Reads the platform family with GetVersionExA, which needs the size field filled.
 */
#include "SysPlatform.h"

#include <windows.h>

int GetPlatformId() {
  OSVERSIONINFOA info = {};
  info.dwOSVersionInfoSize = sizeof info;
  if (!GetVersionExA(&info)) return 0;
  return static_cast<int>(info.dwPlatformId);
}
