// A folder of its own for one test, removed with everything in it afterwards. Paths are texts
// of code page 936, as the program's, handed to the system's wide functions converted on the
// tests' own (Wide.h), so the helpers mean the same on every system code page.
#pragma once

#include <windows.h>

#include <string>

#include "Wide.h"

class TempDir {
public:
  TempDir() {
    wchar_t base[MAX_PATH];
    GetTempPathW(MAX_PATH, base);
    static unsigned counter = 0;
    path_ = Cp936Of(reinterpret_cast<const char16_t*>(base)) + "setuptest-" +
            std::to_string(GetCurrentProcessId()) + "-" + std::to_string(++counter) + "\\";
    // Wine reuses process ids, so a folder of that name may be left by a run that was killed.
    RemoveTree(path_);
    CreateDirectoryW(WPtr(W936(path_)), nullptr);
  }
  ~TempDir() { RemoveTree(path_); }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  // The folder, with a trailing backslash.
  const std::string& Path() const { return path_; }
  std::string operator/(const std::string& name) const { return path_ + name; }

  static void RemoveTree(const std::string& dir) { RemoveTreeWide(W936(dir)); }
  // The same for a folder named in UTF-16 (ending with a backslash), whose names 936 may lack.
  static void RemoveTreeWide(const std::u16string& dir) {
    WIN32_FIND_DATAW data;
    HANDLE find = FindFirstFileW(WPtr(dir + u"*"), &data);
    if (find != INVALID_HANDLE_VALUE) {
      do {
        const std::u16string name = reinterpret_cast<const char16_t*>(data.cFileName);
        if (name == u"." || name == u"..") continue;
        const std::u16string full = dir + name;
        SetFileAttributesW(WPtr(full), FILE_ATTRIBUTE_NORMAL);
        if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
          RemoveTreeWide(full + u"\\");
        } else {
          DeleteFileW(WPtr(full));
        }
      } while (FindNextFileW(find, &data));
      FindClose(find);
    }
    RemoveDirectoryW(WPtr(dir));
  }

private:
  std::string path_;
};

// Whole-file helpers for checking bytes exactly.
inline void WriteBytes(const std::string& path, const std::string& bytes) {
  HANDLE h = CreateFileW(WPtr(W936(path)), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  DWORD put = 0;
  if (h != INVALID_HANDLE_VALUE) {
    WriteFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &put, nullptr);
    CloseHandle(h);
  }
}

inline std::string ReadBytes(const std::string& path) {
  HANDLE h = CreateFileW(WPtr(W936(path)), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                         0, nullptr);
  if (h == INVALID_HANDLE_VALUE) return "<missing>";
  std::string out;
  char buffer[65536];
  DWORD got = 0;
  while (ReadFile(h, buffer, sizeof buffer, &got, nullptr) && got > 0) out.append(buffer, got);
  CloseHandle(h);
  return out;
}
