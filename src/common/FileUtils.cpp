#include "FileUtils.h"

#include <windows.h>

#include "Errors.h"
#include "InstCodes.h"
#include "SysFiles.h"

bool FileExists(const std::string& path) {
  const DWORD attributes = SysGetFileAttributes(path);
  return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool DirectoryExists(const std::string& path) {
  const DWORD attributes = SysGetFileAttributes(path);
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool ForceDirectories(const std::string& dir) {
  if (dir.empty()) throw Exception("Unable to create directory");
  std::string target = dir;
  if (EndsWithChar(target, '\\')) target.pop_back();
  if (target.empty()) return DirectoryExists("\\");
  if (DirectoryExists(target)) return true;
  // Parents first, from the outermost; one that cannot be made shows as the last failure.
  // Done in a loop, not by recursion, so that a path of a million backslashes cannot
  // exhaust the stack; a path longer than any the system accepts fails at once.
  if (target.size() >= 32767) return false;
  // The character before a "\" decides, not the byte: the second byte of a double-byte
  // character may be 0x5C or 0x3A.
  bool afterSeparator = true;  // nothing to create before the first character
  for (size_t i = 0; i < target.size();) {
    const size_t n = CharLength(target, i);
    const bool separator = n == 1 && (target[i] == '\\' || target[i] == ':');
    if (n == 1 && target[i] == '\\' && !afterSeparator)
      SysCreateDirectory(target.substr(0, i));
    afterSeparator = separator;
    i += n;
  }
  SysCreateDirectory(target);
  return DirectoryExists(target);
}

namespace {
// Removes what a failed copy left (a temporary file, or the beginning of a new one) whatever
// attributes the copy gave it, keeping the error code of the failure.
bool DropPartialCopy(const std::string& temp, DWORD error) {
  SysSetFileAttributes(temp, FILE_ATTRIBUTE_NORMAL);
  SysDeleteFile(temp);
  SetLastError(error);
  return false;
}
}  // namespace

bool CopyFileReplacing(const std::string& source, const std::string& dest, bool destExists) {
  if (!destExists) {
    // A new file has nothing to lose: it is copied in place, and what a failed copy left of
    // it is removed. Fail-if-exists keeps a file that appeared meanwhile from being touched.
    if (SysCopyFile(source, dest, true)) return true;
    const DWORD error = GetLastError();
    if (error == ERROR_FILE_EXISTS) return false;
    return DropPartialCopy(dest, error);
  }
  // The destination is judged as CopyFileA judges it, with the source open for reading: an
  // existing file must open for writing without sharing, so a file held open elsewhere, a
  // read-only file, a folder or the source itself fails.
  {
    THandle input(SysCreateFile(source, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL));
    if (!input.Valid()) return false;
    THandle probe(SysCreateFile(dest, GENERIC_WRITE, 0, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL));
    if (!probe.Valid()) return false;
  }
  const std::string folder = ExtractFilePath(dest);
  std::string temp;
  if (!SysGetTempFileName(folder.empty() ? "." : folder, "stp", temp)) return false;
  if (!SysCopyFile(source, temp, false)) return DropPartialCopy(temp, GetLastError());
  if (!SysMoveFileEx(temp, dest, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
    return DropPartialCopy(temp, GetLastError());
  return true;
}
