/*
 * Reads and writes registry values under one current key. BaseKey turns a path into a starting
 * handle and a remainder, OpenKey puts the handle it gets into FCurrentKey, and the value methods
 * work on that handle, so a successful OpenKey has to come first. Opening and creating report
 * failure as false, while the Read and Write methods throw through Raise; a missing value throws
 * in ReadInteger but reads as empty text in ReadString.
 */
#include "Registry.h"

#include <vector>

namespace {

const char kSetDataFailed[] = "Failed to set data for '%s'";
const char kGetDataFailed[] = "Failed to get data for '%s'";
const char kInvalidDataType[] = "Invalid data type for '%s'";

[[noreturn]] void Raise(const char* pattern, const std::string& name) {
  throw ERegistryException(FormatMsg(pattern, name));
}

}  // namespace

bool IsPredefinedKey(HKEY key) {
  static const HKEY kPredefined[] = {
      HKEY_CLASSES_ROOT,   HKEY_CURRENT_USER,     HKEY_LOCAL_MACHINE,
      HKEY_USERS,          HKEY_PERFORMANCE_DATA, HKEY_PERFORMANCE_TEXT,
      HKEY_PERFORMANCE_NLSTEXT, HKEY_CURRENT_CONFIG, HKEY_DYN_DATA,
      HKEY_CURRENT_USER_LOCAL_SETTINGS,
  };
  for (HKEY k : kPredefined) {
    if (key == k) return true;
  }
  return false;
}

void TRegKeyHandle::Reset(HKEY key) {
  // Resetting to the handle already held must do nothing: going on would close it and then keep
  // the closed handle.
  if (key == FKey) return;
  // Predefined roots are constants of the platform, not handles opened here, so they are dropped
  // without being closed.
  if (FKey != nullptr && !IsPredefinedKey(FKey)) RegCloseKey(FKey);
  FKey = key;
}

void TRegistry::SetRootKey(HKEY root) {
  if (root == FRootKey) return;
  // BaseKey prefers the current key to the root, so a key left open from the old root would still
  // be the base of relative paths.
  CloseKey();
  FRootKey = root;
}

// With a current key open, "\Software\A" gives FRootKey and "Software\A", while "A" gives the
// current key and "A". Only one leading backslash is taken off.
HKEY TRegistry::BaseKey(const std::string& path, std::string& relative) const {
  if (!path.empty() && path[0] == '\\') {
    relative = path.substr(1);
    return FRootKey;
  }
  relative = path;
  return HasCurrentKey() ? CurrentKey() : FRootKey;
}

bool TRegistry::OpenKey(const std::string& path, bool canCreate) {
  // Only a predefined root can be opened from. The platform refuses other handles as well,
  // but this holds whatever it does with a number that merely looks like a root.
  if (!IsPredefinedKey(FRootKey)) return false;
  std::string relative;
  HKEY base = BaseKey(path, relative);
  HKEY key = nullptr;
  LONG rc;
  // An empty remainder, as from "\", names the base itself, so it is opened even with canCreate.
  // For a predefined base Windows returns that same handle, which Reset knows not to close.
  if (canCreate && !relative.empty()) {
    rc = RegCreateKeyExA(base, relative.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                         KEY_ALL_ACCESS, nullptr, &key, nullptr);
  } else {
    rc = RegOpenKeyExA(base, relative.c_str(), 0, KEY_ALL_ACCESS, &key);
  }
  if (rc != ERROR_SUCCESS) return false;
  // The old key is let go only now: it may have been the base of this call, and after a failure it
  // stays current.
  FCurrentKey.Reset(key);
  return true;
}

bool TRegistry::CreateKey(const std::string& path) {
  if (!IsPredefinedKey(FRootKey)) return false;
  std::string relative;
  HKEY base = BaseKey(path, relative);
  HKEY key = nullptr;
  // An existing key counts as success too, and FCurrentKey is left as it was.
  LONG rc = RegCreateKeyExA(base, relative.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                            KEY_ALL_ACCESS, nullptr, &key, nullptr);
  if (rc != ERROR_SUCCESS) return false;
  TRegKeyHandle created(key);
  return true;
}

bool TRegistry::ValueExists(const std::string& name) const {
  if (!HasCurrentKey()) return false;
  return RegQueryValueExA(CurrentKey(), name.c_str(), nullptr, nullptr, nullptr, nullptr) ==
         ERROR_SUCCESS;
}

int32_t TRegistry::ReadInteger(const std::string& name) const {
  if (!HasCurrentKey()) Raise(kGetDataFailed, name);
  DWORD value = 0;
  DWORD type = REG_NONE;
  DWORD size = sizeof value;
  // A value of more than 4 bytes does not fit and the query fails with ERROR_MORE_DATA.
  LONG rc = RegQueryValueExA(CurrentKey(), name.c_str(), nullptr, &type,
                             reinterpret_cast<BYTE*>(&value), &size);
  if (rc != ERROR_SUCCESS) Raise(kGetDataFailed, name);
  // Four bytes of REG_BINARY pass the size limit above, so the type needs its own check.
  if (type != REG_DWORD) Raise(kInvalidDataType, name);
  return static_cast<int32_t>(value);
}

std::string TRegistry::ReadString(const std::string& name) const {
  if (!HasCurrentKey()) return std::string();
  DWORD type = REG_NONE;
  DWORD size = 0;
  LONG rc = RegQueryValueExA(CurrentKey(), name.c_str(), nullptr, &type, nullptr, &size);
  // A missing value and an empty one look the same to the caller; ValueExists tells them apart.
  if (rc == ERROR_FILE_NOT_FOUND) return std::string();
  if (rc != ERROR_SUCCESS) Raise(kGetDataFailed, name);
  if (type != REG_SZ && type != REG_EXPAND_SZ) Raise(kInvalidDataType, name);
  // The value may grow between the two queries: ask again with the size reported.
  std::vector<char> buffer;
  do {
    // The extra byte is not offered to the query: "abc" stored without a NUL has size 3, and the
    // fourth byte stays zero.
    buffer.assign(size + 1, '\0');
    rc = RegQueryValueExA(CurrentKey(), name.c_str(), nullptr, &type,
                          reinterpret_cast<BYTE*>(buffer.data()), &size);
  } while (rc == ERROR_MORE_DATA);
  if (rc == ERROR_FILE_NOT_FOUND) return std::string();
  if (rc != ERROR_SUCCESS) Raise(kGetDataFailed, name);
  // The value may have been replaced by one of another type since the first query.
  if (type != REG_SZ && type != REG_EXPAND_SZ) Raise(kInvalidDataType, name);
  // The buffer holds at least one NUL behind the data, so this stops inside it.
  return std::string(buffer.data());
}

void TRegistry::WriteData(const std::string& name, DWORD type, const void* data, size_t size) {
  // Where size_t has 64 bits, a size of 4294967297 would be cut to 1 by the cast; it is refused
  // instead.
  if (!HasCurrentKey() || size != static_cast<DWORD>(size)) Raise(kSetDataFailed, name);
  static const BYTE kNoData = 0;
  const BYTE* bytes = data != nullptr ? static_cast<const BYTE*>(data) : &kNoData;
  LONG rc = RegSetValueExA(CurrentKey(), name.c_str(), 0, type, bytes, static_cast<DWORD>(size));
  if (rc != ERROR_SUCCESS) Raise(kSetDataFailed, name);
}

void TRegistry::WriteInteger(const std::string& name, int32_t value) {
  DWORD data = static_cast<DWORD>(value);
  WriteData(name, REG_DWORD, &data, sizeof data);
}

void TRegistry::WriteString(const std::string& name, const std::string& text) {
  // c_str() is followed by its NUL, so size() + 1 bytes are the text and one NUL.
  WriteData(name, REG_SZ, text.c_str(), text.size() + 1);
}

void TRegistry::WriteExpandString(const std::string& name, const std::string& text) {
  WriteData(name, REG_EXPAND_SZ, text.c_str(), text.size() + 1);
}

void TRegistry::WriteBinaryData(const std::string& name, const void* data, size_t size) {
  // WriteData swaps a null pointer for the address of a single byte, which is good only for size
  // 0; a larger size would read past it.
  if (data == nullptr && size != 0) Raise(kSetDataFailed, name);
  WriteData(name, REG_BINARY, data, size);
}
