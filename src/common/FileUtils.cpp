#include "FileUtils.h"

#include <windows.h>

#include "Errors.h"
#include "InstCodes.h"

bool FileExists(const std::string& path) {
  const DWORD attributes = GetFileAttributesA(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool DirectoryExists(const std::string& path) {
  const DWORD attributes = GetFileAttributesA(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

namespace {
size_t NameStart(const std::string& path) {
  size_t start = 0;
  for (size_t i = 0; i < path.size(); i += CharLength(path, i)) {
    if (path[i] == '\\' || path[i] == ':') start = i + 1;
  }
  return start;
}
}  // namespace

std::string ExtractFilePath(const std::string& path) { return path.substr(0, NameStart(path)); }
std::string ExtractFileName(const std::string& path) { return path.substr(NameStart(path)); }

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
  for (size_t i = 0; i < target.size(); i += CharLength(target, i)) {
    if (target[i] == '\\' && i > 0 && target[i - 1] != ':' && target[i - 1] != '\\') {
      CreateDirectoryA(target.substr(0, i).c_str(), nullptr);
    }
  }
  CreateDirectoryA(target.c_str(), nullptr);
  return DirectoryExists(target);
}
