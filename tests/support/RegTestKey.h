// Registry helpers of the tests: a key of its own for one test, under
// HKCU\Software\SetupTests, removed with everything in it afterwards; raw reads for checking
// type and bytes exactly; shared-DLL counters set and removed; the 9x family for a program.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "TestBytes.h"

// Deletes a key and all its subkeys (RegDeleteTree needs a newer system than we target).
inline void DeleteKeyTree(HKEY parent, const std::string& path) {
  HKEY key = nullptr;
  if (RegOpenKeyExA(parent, path.c_str(), 0, KEY_ALL_ACCESS, &key) == ERROR_SUCCESS) {
    char name[256];
    DWORD size = sizeof name;
    // Always the first subkey: the list shrinks as they go.
    while (RegEnumKeyExA(key, 0, name, &size, nullptr, nullptr, nullptr, nullptr) ==
           ERROR_SUCCESS) {
      DeleteKeyTree(key, name);
      size = sizeof name;
    }
    RegCloseKey(key);
  }
  RegDeleteKeyA(parent, path.c_str());
}

class TRegTestKey {
public:
  TRegTestKey() {
    static unsigned counter = 0;
    FPath = "Software\\SetupTests\\" + std::to_string(GetCurrentProcessId()) + "-" +
            std::to_string(++counter);
    DeleteKeyTree(HKEY_CURRENT_USER, FPath);
  }
  ~TRegTestKey() { DeleteKeyTree(HKEY_CURRENT_USER, FPath); }
  TRegTestKey(const TRegTestKey&) = delete;
  TRegTestKey& operator=(const TRegTestKey&) = delete;

  // Relative to HKEY_CURRENT_USER, without a leading "\".
  const std::string& Path() const { return FPath; }
  std::string operator/(const std::string& sub) const { return FPath + "\\" + sub; }

private:
  std::string FPath;
};

inline bool KeyExists(HKEY root, const std::string& path) {
  HKEY key = nullptr;
  if (RegOpenKeyExA(root, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
  RegCloseKey(key);
  return true;
}

// A value as the registry holds it, read with RegQueryValueExA: its result code, type and
// bytes; a value that cannot be read has type REG_NONE and the bytes "<missing>".
struct RawValue {
  LONG rc = ERROR_FILE_NOT_FOUND;
  DWORD type = REG_NONE;
  std::string bytes = "<missing>";
};

inline RawValue ReadRaw(HKEY root, const std::string& path, const std::string& name) {
  RawValue v;
  HKEY key = nullptr;
  v.rc = RegOpenKeyExA(root, path.c_str(), 0, KEY_READ, &key);
  if (v.rc != ERROR_SUCCESS) return v;
  DWORD size = 0;
  v.rc = RegQueryValueExA(key, name.c_str(), nullptr, &v.type, nullptr, &size);
  if (v.rc == ERROR_SUCCESS) {
    v.bytes.assign(size, '\0');
    v.rc = RegQueryValueExA(key, name.c_str(), nullptr, &v.type,
                            reinterpret_cast<BYTE*>(&v.bytes[0]), &size);
    v.bytes.resize(size);
  }
  RegCloseKey(key);
  return v;
}

inline void WriteRaw(HKEY root, const std::string& path, const std::string& name, DWORD type,
                     const std::string& bytes) {
  HKEY key = nullptr;
  if (RegCreateKeyExA(root, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                      nullptr) != ERROR_SUCCESS)
    return;
  RegSetValueExA(key, name.c_str(), 0, type, reinterpret_cast<const BYTE*>(bytes.data()),
                 static_cast<DWORD>(bytes.size()));
  RegCloseKey(key);
}

// The shared-DLL usage counters a test sets or reads, removed when it ends.
class TSharedCounters {
public:
  static constexpr const char* kKey = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\SharedDLLs";
  TSharedCounters() = default;
  ~TSharedCounters() {
    for (const auto& path : FPaths) Remove(path);
  }
  TSharedCounters(const TSharedCounters&) = delete;
  TSharedCounters& operator=(const TSharedCounters&) = delete;

  // The counter's bytes, "<missing>" when there is none.
  std::string Get(const std::string& path) {
    FPaths.push_back(path);
    return ReadRaw(HKEY_LOCAL_MACHINE, kKey, path).bytes;
  }
  void Set(const std::string& path, uint32_t count) {
    FPaths.push_back(path);
    WriteRaw(HKEY_LOCAL_MACHINE, kKey, path, REG_DWORD,
             std::string(reinterpret_cast<const char*>(&count), sizeof count));
  }
  // Cleaned up at the end as if the test had set it (for counters the product makes).
  void Track(const std::string& path) { FPaths.push_back(path); }
  void Remove(const std::string& path) {
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kKey, 0, KEY_SET_VALUE, &key) == ERROR_SUCCESS) {
      RegDeleteValueA(key, path.c_str());
      RegCloseKey(key);
    }
  }

private:
  std::vector<std::string> FPaths;
};

// Wine reports the Windows 9x family to a program whose AppDefaults version is "win98":
// set for the program of that file name while the object lives.
class TWin98Program {
public:
  explicit TWin98Program(const std::string& exeName)
      : FPath("Software\\Wine\\AppDefaults\\" + exeName) {
    WriteRaw(HKEY_CURRENT_USER, FPath, "Version", REG_SZ, std::string("win98", 6));
  }
  ~TWin98Program() { DeleteKeyTree(HKEY_CURRENT_USER, FPath); }
  TWin98Program(const TWin98Program&) = delete;
  TWin98Program& operator=(const TWin98Program&) = delete;

private:
  std::string FPath;
};
