// Registry helpers of the tests: a key of its own for one test, under
// HKCU\Software\SetupTests, removed with everything in it afterwards; raw reads for checking
// type and bytes exactly; shared-DLL counters set and removed; the 9x family for a program.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "TestBytes.h"
#include "Wide.h"

// Deletes a key and all its subkeys (RegDeleteTree needs a newer system than we target). The
// names are taken in UTF-16: a subkey named in characters of another code page is deleted too.
inline void DeleteKeyTreeWide(HKEY parent, const std::u16string& path) {
  HKEY key = nullptr;
  if (RegOpenKeyExW(parent, WPtr(path), 0, KEY_ALL_ACCESS, &key) == ERROR_SUCCESS) {
    wchar_t name[256];
    DWORD size = 256;
    // Always the first subkey: the list shrinks as they go; one that cannot be deleted ends it.
    while (RegEnumKeyExW(key, 0, name, &size, nullptr, nullptr, nullptr, nullptr) ==
           ERROR_SUCCESS) {
      const std::u16string sub = reinterpret_cast<const char16_t*>(name);
      DeleteKeyTreeWide(key, sub);
      size = 256;
      HKEY still = nullptr;
      if (RegOpenKeyExW(key, WPtr(sub), 0, KEY_READ, &still) == ERROR_SUCCESS) {
        RegCloseKey(still);
        break;
      }
    }
    RegCloseKey(key);
  }
  RegDeleteKeyW(parent, WPtr(path));
}
inline void DeleteKeyTree(HKEY parent, const std::string& path) {
  DeleteKeyTreeWide(parent, W936(path));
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
  if (RegOpenKeyExW(root, WPtr(W936(path)), 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
  RegCloseKey(key);
  return true;
}

// A value as the registry holds it: its result code, type and bytes, text values (REG_SZ,
// REG_EXPAND_SZ, REG_MULTI_SZ) as code page 936 bytes, as RegQueryValueExA hands them out on a
// system of that code page (read with the wide function and converted here, so that the bytes
// are the same on every system code page); a value that cannot be read has type REG_NONE and
// the bytes "<missing>". Names and paths are code page 936 too.
struct RawValue {
  LONG rc = ERROR_FILE_NOT_FOUND;
  DWORD type = REG_NONE;
  std::string bytes = "<missing>";
  std::u16string wide;  // a text value as the registry holds it, in UTF-16
};

inline bool IsTextType(DWORD type) {
  return type == REG_SZ || type == REG_EXPAND_SZ || type == REG_MULTI_SZ;
}

inline RawValue ReadRaw(HKEY root, const std::string& path, const std::string& name) {
  RawValue v;
  HKEY key = nullptr;
  v.rc = RegOpenKeyExW(root, WPtr(W936(path)), 0, KEY_READ, &key);
  if (v.rc != ERROR_SUCCESS) return v;
  const std::u16string wideName = W936(name);
  DWORD size = 0;
  v.rc = RegQueryValueExW(key, WPtr(wideName), nullptr, &v.type, nullptr, &size);
  if (v.rc == ERROR_SUCCESS) {
    v.bytes.assign(size, '\0');
    v.rc = RegQueryValueExW(key, WPtr(wideName), nullptr, &v.type,
                            reinterpret_cast<BYTE*>(&v.bytes[0]), &size);
    v.bytes.resize(size);
    if (IsTextType(v.type)) {
      v.wide.assign(v.bytes.size() / 2, u'\0');
      if (!v.wide.empty()) v.bytes.copy(reinterpret_cast<char*>(&v.wide[0]), v.wide.size() * 2);
      v.bytes = Cp936Of(v.wide);
    }
  }
  RegCloseKey(key);
  return v;
}

inline void WriteRaw(HKEY root, const std::string& path, const std::string& name, DWORD type,
                     const std::string& bytes) {
  HKEY key = nullptr;
  if (RegCreateKeyExW(root, WPtr(W936(path)), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                      nullptr) != ERROR_SUCCESS)
    return;
  if (IsTextType(type)) {
    const std::u16string text = W936(bytes);
    RegSetValueExW(key, WPtr(W936(name)), 0, type, reinterpret_cast<const BYTE*>(text.data()),
                   static_cast<DWORD>(text.size() * 2));
  } else {
    RegSetValueExW(key, WPtr(W936(name)), 0, type, reinterpret_cast<const BYTE*>(bytes.data()),
                   static_cast<DWORD>(bytes.size()));
  }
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

// The 9x family has few wide functions, so the program keeps the ANSI functions there, which
// read the package's code page 936 texts in the system's own code page: its tests mean
// something on a system of code page 936 only (the end-to-end tests run on others too).
inline bool NineFamilyTestable() { return GetACP() == 936; }
#define SKIP_NINE_FAMILY_ELSEWHERE()                                                    \
  if (!NineFamilyTestable())                                                            \
  GTEST_SKIP() << "the 9x family keeps the ANSI functions: tested on code page 936 only"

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
