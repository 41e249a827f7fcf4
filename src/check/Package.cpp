#include "Package.h"

#include <cstdio>
#include <vector>

#include "Diagnostics.h"
#include "Text.h"

#ifdef _WIN32
#include <windows.h>

#include "Errors.h"
#include "SysFiles.h"
#include "TextFiles.h"
#else
#include <dirent.h>
#include <sys/stat.h>
#endif

namespace {

// The parts of a Windows path between backslashes (a 0x5C that is the second byte of a
// double-byte character does not separate); empty parts and "." are dropped.
std::vector<std::string> PathParts(const std::string& path) {
  std::vector<std::string> parts;
  std::string part;
  for (size_t i = 0; i < path.size();) {
    const size_t n = CharLength(path, i);
    if (n == 1 && (path[i] == '\\' || path[i] == '/')) {
      if (!part.empty() && part != ".") parts.push_back(part);
      part.clear();
    } else {
      part.append(path, i, n);
    }
    i += n;
  }
  if (!part.empty() && part != ".") parts.push_back(part);
  return parts;
}

#ifndef _WIN32
bool SameIgnoringAsciiCase(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x + 32);
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y + 32);
    if (x != y) return false;
  }
  return true;
}

bool IsFolder(const std::string& path, bool& exists) {
  struct stat st;
  exists = stat(path.c_str(), &st) == 0;
  return exists && S_ISDIR(st.st_mode);
}
#endif

}  // namespace

TPackage::TPackage(std::string folder) : FFolder(std::move(folder)) {}

std::string TPackage::Locate(const std::string& relative, bool wantFolder) const {
  const std::vector<std::string> parts = PathParts(relative);
#ifdef _WIN32
  std::string path = FFolder;
  for (const std::string& part : parts) path += "\\" + part;
  const DWORD attributes = SysGetFileAttributes(path);
  if (attributes == INVALID_FILE_ATTRIBUTES) return "";
  return ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) == wantFolder ? path : "";
#else
  // Names on the host are UTF-8; each part is looked for as written, then without regard to
  // the case of ASCII letters.
  std::string path = FFolder.empty() ? "." : FFolder;
  for (size_t k = 0; k < parts.size(); ++k) {
    const std::string name = Cp936ToUtf8(parts[k]);
    if (name == "..") {
      path += "/..";
      continue;
    }
    bool exists = false;
    IsFolder(path + "/" + name, exists);
    if (exists) {
      path += "/" + name;
      continue;
    }
    DIR* dir = opendir(path.c_str());
    if (!dir) return "";
    std::string found;
    while (dirent* entry = readdir(dir)) {
      if (SameIgnoringAsciiCase(entry->d_name, name)) {
        found = entry->d_name;
        break;
      }
    }
    closedir(dir);
    if (found.empty()) return "";
    path += "/" + found;
  }
  bool exists = false;
  const bool folder = IsFolder(path, exists);
  return exists && folder == wantFolder ? path : "";
#endif
}

bool TPackage::HasResourceFolder() const { return !Locate("Resource", true).empty(); }

bool TPackage::FileExists(const std::string& relative) const {
  return !Locate(relative, false).empty();
}

bool TPackage::ReadPackageFile(const std::string& relative, std::string& bytes) const {
  bytes.clear();
  const std::string path = Locate(relative, false);
  if (path.empty()) return false;
#ifdef _WIN32
  // The path is a text of code page 936: the platform's file layer opens it whatever the
  // system's code page.
  try {
    bytes = LoadFileText(path);
    return true;
  } catch (const Exception&) {
    bytes.clear();
    return false;
  }
#else
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) return false;
  // Sized once when the size is known, so that a large script is not read into a buffer
  // grown by doubling.
  if (std::fseek(file, 0, SEEK_END) == 0) {
    const long size = std::ftell(file);
    std::rewind(file);
    if (size > 0) bytes.reserve(static_cast<size_t>(size));
  }
  char buffer[65536];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0) bytes.append(buffer, n);
  const bool ok = !std::ferror(file);
  std::fclose(file);
  if (!ok) bytes.clear();
  return ok;
#endif
}

std::string TPackage::WindowsFolder() const {
#ifdef _WIN32
  const std::string full = SysGetFullPathName(FFolder.empty() ? "." : FFolder);
  return full.empty() ? std::string() : AddBackslash(full);
#else
  return "";
#endif
}
