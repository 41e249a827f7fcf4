#include "InstCodes.h"

#include <windows.h>

namespace {
// Both folder queries: a 256-byte buffer, the call's result not examined (a failed call
// leaves the buffer empty, which gives "\").
std::string FolderWithBackslash(UINT (WINAPI* query)(LPSTR, UINT)) {
  char buffer[256] = {};
  query(buffer, sizeof buffer);
  buffer[sizeof buffer - 1] = '\0';
  std::string dir(buffer);
  if (!EndsWithChar(dir, '\\')) dir += '\\';
  return dir;
}
}  // namespace

std::string GetWindowsDir() { return FolderWithBackslash(GetWindowsDirectoryA); }
std::string GetSystemDir() { return FolderWithBackslash(GetSystemDirectoryA); }

int GetPlatformId() {
  OSVERSIONINFOA info = {};
  info.dwOSVersionInfoSize = sizeof info;
  if (!GetVersionExA(&info)) return 0;
  return static_cast<int>(info.dwPlatformId);
}
