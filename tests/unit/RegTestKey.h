// A registry key of its own for one test, under HKCU\Software\SetupTests, removed with
// everything in it afterwards; and raw reads for checking type and bytes exactly.
#pragma once

#include <windows.h>

#include <string>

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

// A value as the registry holds it, read with RegQueryValueExA.
struct RawValue {
  LONG rc = ERROR_FILE_NOT_FOUND;
  DWORD type = REG_NONE;
  std::string bytes;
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

