#include "InstCodes.h"

#include <windows.h>

#include "SysFiles.h"

namespace {
// Both folder queries end with a backslash; a failed query gives "\".
std::string FolderWithBackslash(std::string dir) {
  if (!EndsWithChar(dir, '\\')) dir += '\\';
  return dir;
}
}  // namespace

std::string GetWindowsDir() { return FolderWithBackslash(SysGetWindowsDirectory()); }
std::string GetSystemDir() { return FolderWithBackslash(SysGetSystemDirectory()); }
