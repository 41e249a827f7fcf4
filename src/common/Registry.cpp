/*
 * Reads, writes and enumerates the Windows registry for a program whose texts are in code page
 * 936. Where WideApi() holds, names and texts are converted to UTF-16 and go through the W calls;
 * otherwise their bytes go unchanged to the A calls. A TRegistry works from two pieces of state,
 * FRootKey and FCurrentKey: SetRootKey comes first, OpenKey then makes a key current, and the
 * value methods act on that key. Opening and creating report failure as false, while failed writes
 * and most failed reads raise ERegistryException. The free SysReg functions take a plain HKEY and
 * keep no state; apart from SysRegQueryPath they hand back the system's result code.
 */
#include "Registry.h"

#include <vector>

#include "SysFiles.h"
#include "SysText.h"

namespace {

const char kSetDataFailed[] = "Failed to set data for '%s'";
const char kGetDataFailed[] = "Failed to get data for '%s'";
const char kInvalidDataType[] = "Invalid data type for '%s'";

// Being noreturn, it lets a caller go straight on after a failed check, with no return value to
// invent.
[[noreturn]] void Raise(const char* pattern, const std::string& name) {
  throw ERegistryException(FormatMsg(pattern, name));
}

}  // namespace

// Compares handle values without asking the system. Reset uses the answer to decide what may be
// closed, OpenKey and CreateKey to refuse a root such as kUnknownRootKey.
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
  // Setting the handle already held must do nothing: going on would close it and then keep the
  // dead value.
  if (key == FKey) return;
  // Predefined roots were not opened by this object, so they are dropped without RegCloseKey.
  if (FKey != nullptr && !IsPredefinedKey(FKey)) RegCloseKey(FKey);
  FKey = key;
}

void TRegistry::SetRootKey(HKEY root) {
  if (root == FRootKey) return;
  // The current key lies under the old root, and relative paths start from it, so it must go
  // before the root changes. Setting the same root again returns earlier and leaves the current
  // key open, which is why SetRootKeyByName calls CloseKey itself.
  CloseKey();
  FRootKey = root;
}

// Decides where a path starts. "\Software\X" gives FRootKey and "Software\X", whatever key is
// open; "Software\X" starts at the current key, or at the root when none is open. One leading
// backslash is removed, not several.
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
  // An empty relative path (from "" or "\") names the base itself, which needs no creating, so it
  // is opened even when canCreate is set.
  if (canCreate && !relative.empty()) {
    rc = WideApi() ? RegCreateKeyExW(base, WStr(Cp936ToWide(relative)), 0, nullptr,
                                     REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr, &key, nullptr)
                   : RegCreateKeyExA(base, relative.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                                     KEY_ALL_ACCESS, nullptr, &key, nullptr);
  } else {
    rc = SysRegOpenKeyEx(base, relative, KEY_ALL_ACCESS, key);
  }
  // A failed open leaves the previous current key in place, so a caller that ignores the result
  // goes on working in the old key.
  if (rc != ERROR_SUCCESS) return false;
  // Replaced after the call and not before, because base may be the current key itself.
  FCurrentKey.Reset(key);
  return true;
}

// Succeeds for a key that exists already, since RegCreateKeyEx then opens it. The new handle goes
// to a local owner and not to FCurrentKey, so the current key stays the same.
bool TRegistry::CreateKey(const std::string& path) {
  if (!IsPredefinedKey(FRootKey)) return false;
  std::string relative;
  HKEY base = BaseKey(path, relative);
  HKEY key = nullptr;
  const LONG rc =
      WideApi() ? RegCreateKeyExW(base, WStr(Cp936ToWide(relative)), 0, nullptr,
                                  REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr, &key, nullptr)
                : RegCreateKeyExA(base, relative.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                                  KEY_ALL_ACCESS, nullptr, &key, nullptr);
  if (rc != ERROR_SUCCESS) return false;
  TRegKeyHandle created(key);
  return true;
}

// Asks for neither type nor data, so a value of whatever type and size counts. A query that fails
// for another reason than a missing value also reads as false.
bool TRegistry::ValueExists(const std::string& name) const {
  if (!HasCurrentKey()) return false;
  const LONG rc = WideApi() ? RegQueryValueExW(CurrentKey(), WStr(Cp936ToWide(name)), nullptr,
                                               nullptr, nullptr, nullptr)
                            : RegQueryValueExA(CurrentKey(), name.c_str(), nullptr, nullptr,
                                               nullptr, nullptr);
  return rc == ERROR_SUCCESS;
}

// Unlike ReadString, a missing value raises here instead of giving a default, so GetSharedDllCount
// asks ValueExists first.
int32_t TRegistry::ReadInteger(const std::string& name) const {
  if (!HasCurrentKey()) Raise(kGetDataFailed, name);
  DWORD value = 0;
  DWORD type = REG_NONE;
  if (!WideApi()) {
    DWORD size = sizeof value;
    // A value of more than 4 bytes does not fit and the query fails with ERROR_MORE_DATA.
    const LONG rc = RegQueryValueExA(CurrentKey(), name.c_str(), nullptr, &type,
                                     reinterpret_cast<BYTE*>(&value), &size);
    if (rc != ERROR_SUCCESS) Raise(kGetDataFailed, name);
    if (type != REG_DWORD) Raise(kInvalidDataType, name);
    return static_cast<int32_t>(value);
  }
  std::string data;
  if (QueryValue(name, type, data) != ERROR_SUCCESS) Raise(kGetDataFailed, name);
  // A value of more than 4 bytes does not fit. A text is measured in code page 936 bytes, as
  // the ANSI query hands it out, so the same value gives the same error on every system.
  size_t size = data.size();
  // The size check comes before the type check, so the measured size picks the message. The text
  // "12" is 6 bytes in UTF-16 with its NUL but 3 in code page 936: it passes the size check and
  // raises the invalid type error. "1234" measures 5 and raises the failed read error.
  if (type == REG_SZ || type == REG_EXPAND_SZ || type == REG_MULTI_SZ) {
    TWideText text(data.size() / sizeof(char16_t), u'\0');
    if (!text.empty()) data.copy(reinterpret_cast<char*>(&text[0]), text.size() * sizeof(char16_t));
    size = WideToCp936(text).size();
  }
  if (size > sizeof value) Raise(kGetDataFailed, name);
  if (type != REG_DWORD) Raise(kInvalidDataType, name);
  // A REG_DWORD stored with fewer than 4 bytes fills the low bytes; the rest stay 0 from the
  // initialisation.
  data.copy(reinterpret_cast<char*>(&value), size);
  return static_cast<int32_t>(value);
}

LONG TRegistry::QueryValue(const std::string& name, DWORD& type, std::string& data) const {
  return SysRegQueryRaw(CurrentKey(), name, type, data);
}

TWideText TRegistry::ReadWideString(const std::string& name) const {
  if (!HasCurrentKey()) return TWideText();
  DWORD type = REG_NONE;
  std::string data;
  const LONG rc = QueryValue(name, type, data);
  // No open key and a missing value both give an empty text; other failures and non-text types
  // raise.
  if (rc == ERROR_FILE_NOT_FOUND) return TWideText();
  if (rc != ERROR_SUCCESS) Raise(kGetDataFailed, name);
  if (type != REG_SZ && type != REG_EXPAND_SZ) Raise(kInvalidDataType, name);
  if (!WideApi()) return SystemWide(data.substr(0, data.find('\0')));
  // The division drops an odd last byte, so the copy below stays within whole UTF-16 units.
  TWideText text(data.size() / sizeof(char16_t), u'\0');
  if (!text.empty()) data.copy(reinterpret_cast<char*>(&text[0]), text.size() * sizeof(char16_t));
  // The registry does not guarantee a terminating NUL. Without one, find gives npos and substr
  // keeps the whole text.
  return text.substr(0, text.find(u'\0'));
}

std::string TRegistry::ReadString(const std::string& name) const {
  if (!HasCurrentKey()) return std::string();
  if (WideApi()) return WideToCp936(ReadWideString(name));
  DWORD type = REG_NONE;
  std::string data;
  const LONG rc = QueryValue(name, type, data);
  if (rc == ERROR_FILE_NOT_FOUND) return std::string();
  if (rc != ERROR_SUCCESS) Raise(kGetDataFailed, name);
  if (type != REG_SZ && type != REG_EXPAND_SZ) Raise(kInvalidDataType, name);
  return data.substr(0, data.find('\0'));
}

void TRegistry::WriteData(const std::string& name, DWORD type, const void* data, size_t size) {
  // The cast comparison catches a size_t above 32 bits, which would otherwise be cut to a shorter
  // length in the call.
  if (!HasCurrentKey() || size != static_cast<DWORD>(size)) Raise(kSetDataFailed, name);
  // Stands in for a null pointer when a value of no bytes is written.
  static const BYTE kNoData = 0;
  const BYTE* bytes = data != nullptr ? static_cast<const BYTE*>(data) : &kNoData;
  const LONG rc =
      WideApi() ? RegSetValueExW(CurrentKey(), WStr(Cp936ToWide(name)), 0, type, bytes,
                                 static_cast<DWORD>(size))
                : RegSetValueExA(CurrentKey(), name.c_str(), 0, type, bytes, static_cast<DWORD>(size));
  if (rc != ERROR_SUCCESS) Raise(kSetDataFailed, name);
}

void TRegistry::WriteText(const std::string& name, DWORD type, const std::string& text) {
  if (!WideApi()) {
    // c_str() is followed by its NUL, so size() + 1 bytes are the text and one NUL.
    WriteData(name, type, text.c_str(), text.size() + 1);
    return;
  }
  // The intended characters in UTF-16, whatever the system's code page; a NUL inside the text
  // stays a character, and one NUL ends it.
  const TWideText wide = Cp936ToWide(text);
  // The size is in bytes and counts the NUL: "abc" is stored as (3 + 1) * 2 = 8 bytes here,
  // against 4 in the branch above.
  WriteData(name, type, wide.c_str(), (wide.size() + 1) * sizeof(char16_t));
}

void TRegistry::WriteInteger(const std::string& name, int32_t value) {
  DWORD data = static_cast<DWORD>(value);
  WriteData(name, REG_DWORD, &data, sizeof data);
}

void TRegistry::WriteString(const std::string& name, const std::string& text) {
  WriteText(name, REG_SZ, text);
}

void TRegistry::WriteExpandString(const std::string& name, const std::string& text) {
  WriteText(name, REG_EXPAND_SZ, text);
}

void TRegistry::WriteBinaryData(const std::string& name, const void* data, size_t size) {
  // Must be checked here: WriteData replaces a null pointer by a single byte, and a size above 1
  // would read past it.
  if (data == nullptr && size != 0) Raise(kSetDataFailed, name);
  WriteData(name, REG_BINARY, data, size);
}

LONG SysRegOpenKeyEx(HKEY parent, const std::string& path, REGSAM access, HKEY& key) {
  key = nullptr;
  return WideApi() ? RegOpenKeyExW(parent, WStr(Cp936ToWide(path)), 0, access, &key)
                   : RegOpenKeyExA(parent, path.c_str(), 0, access, &key);
}

// The platform decides about subkeys: the NT family refuses to delete a key that still has some,
// the 9x family deletes them along with it.
LONG SysRegDeleteKey(HKEY parent, const std::string& path) {
  return WideApi() ? RegDeleteKeyW(parent, WStr(Cp936ToWide(path)))
                   : RegDeleteKeyA(parent, path.c_str());
}

LONG SysRegDeleteValue(HKEY key, const std::string& name) {
  return WideApi() ? RegDeleteValueW(key, WStr(Cp936ToWide(name)))
                   : RegDeleteValueA(key, name.c_str());
}

namespace {
// A name the enumeration hands out; the longest key or value name has 16383 characters.
template <class Enum>
LONG EnumName(Enum enumerate, std::string& name) {
  // Exactly one of the two buffers passed is non-null, and the callbacks below choose the W or A
  // call by it. The size goes in as characters including the NUL and comes back without it, so it
  // serves directly as the length. On failure, such as ERROR_NO_MORE_ITEMS after the last index,
  // name is left unchanged.
  if (WideApi()) {
    TWideText buffer(16384, u'\0');
    DWORD size = static_cast<DWORD>(buffer.size());
    const LONG rc = enumerate(WBuf(buffer), static_cast<char*>(nullptr), size);
    if (rc == ERROR_SUCCESS) name = WideToCp936(buffer.substr(0, size));
    return rc;
  }
  std::string buffer(16384, '\0');
  DWORD size = static_cast<DWORD>(buffer.size());
  const LONG rc = enumerate(static_cast<wchar_t*>(nullptr), &buffer[0], size);
  if (rc == ERROR_SUCCESS) name.assign(buffer.data(), size);
  return rc;
}
}  // namespace

LONG SysRegEnumKey(HKEY key, DWORD index, std::string& name) {
  return EnumName(
      [&](wchar_t* wide, char* ansi, DWORD& size) {
        return wide != nullptr
                   ? RegEnumKeyExW(key, index, wide, &size, nullptr, nullptr, nullptr, nullptr)
                   : RegEnumKeyExA(key, index, ansi, &size, nullptr, nullptr, nullptr, nullptr);
      },
      name);
}

LONG SysRegEnumValue(HKEY key, DWORD index, std::string& name) {
  return EnumName(
      [&](wchar_t* wide, char* ansi, DWORD& size) {
        return wide != nullptr
                   ? RegEnumValueW(key, index, wide, &size, nullptr, nullptr, nullptr, nullptr)
                   : RegEnumValueA(key, index, ansi, &size, nullptr, nullptr, nullptr, nullptr);
      },
      name);
}

// Gives the stored bytes undecoded: a text comes as UTF-16 where WideApi() holds, and as the
// system's 8-bit text otherwise, with whatever NULs were stored.
LONG SysRegQueryRaw(HKEY key, const std::string& name, DWORD& type, std::string& data) {
  // Converted once and kept in a variable, since the query runs at least twice for a value that
  // exists.
  const TWideText wide = WideApi() ? Cp936ToWide(name) : TWideText();
  auto query = [&](BYTE* buffer, DWORD* size) {
    return WideApi() ? RegQueryValueExW(key, WStr(wide), nullptr, &type, buffer, size)
                     : RegQueryValueExA(key, name.c_str(), nullptr, &type, buffer, size);
  };
  DWORD size = 0;
  LONG rc = query(nullptr, &size);
  if (rc != ERROR_SUCCESS) return rc;
  // The value may grow between the two queries: ask again with the size reported.
  do {
    data.assign(size, '\0');
    // Each ERROR_MORE_DATA updates size. If 10 bytes were reported and the value has since grown
    // to 14, this call fails with size 14 and the next round allocates 14.
    rc = query(size != 0 ? reinterpret_cast<BYTE*>(&data[0]) : nullptr, &size);
  } while (rc == ERROR_MORE_DATA);
  // The value may also have shrunk in between; this cuts off the unused zeros.
  if (rc == ERROR_SUCCESS) data.resize(size);
  return rc;
}

// The counterpart of SysRegQueryRaw: bytes are stored as given, with no conversion and no NUL
// added, so a text must already have the form the chosen call expects.
LONG SysRegSetRaw(HKEY key, const std::string& name, DWORD type, const std::string& data) {
  static const BYTE kNoData = 0;
  const BYTE* bytes = data.empty() ? &kNoData : reinterpret_cast<const BYTE*>(data.data());
  const DWORD size = static_cast<DWORD>(data.size());
  return WideApi() ? RegSetValueExW(key, WStr(Cp936ToWide(name)), 0, type, bytes, size)
                   : RegSetValueExA(key, name.c_str(), 0, type, bytes, size);
}

// Reads a path in one query with a fixed buffer. A missing value, a non-text type and a value too
// long for the buffer all give an empty result. Environment variables are expanded for REG_SZ as
// well as REG_EXPAND_SZ.
std::string SysRegQueryPath(HKEY key, const std::string& name) {
  DWORD type = REG_NONE;
  DWORD size = 0;
  if (!WideApi()) {
    std::string data(MAX_PATH * 2, '\0');
    // One byte less than the buffer is offered, 519 of 520 with MAX_PATH at 260.
    size = static_cast<DWORD>(data.size() - 1);
    if (RegQueryValueExA(key, name.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(&data[0]),
                         &size) != ERROR_SUCCESS ||
        (type != REG_SZ && type != REG_EXPAND_SZ)) {
      return std::string();
    }
    data.resize(size);
    return SysExpandEnvironmentStrings(data.substr(0, data.find('\0')));
  }
  TWideText data(MAX_PATH * 2, u'\0');
  size = static_cast<DWORD>((data.size() - 1) * sizeof(char16_t));
  if (RegQueryValueExW(key, WStr(Cp936ToWide(name)), nullptr, &type,
                       reinterpret_cast<BYTE*>(&data[0]), &size) != ERROR_SUCCESS ||
      (type != REG_SZ && type != REG_EXPAND_SZ)) {
    return std::string();
  }
  data.resize(size / sizeof(char16_t));
  data = data.substr(0, data.find(u'\0'));
  TWideText expanded(MAX_PATH * 2, u'\0');
  const DWORD length =
      ExpandEnvironmentStringsW(WStr(data), WBuf(expanded), static_cast<DWORD>(expanded.size()));
  // The length returned counts the NUL, hence the - 1. A length above the buffer's size means the
  // expansion did not fit, and the text is then kept unexpanded rather than cut.
  if (length != 0 && length <= expanded.size()) data = expanded.substr(0, length - 1);
  return data.empty() ? std::string() : SystemPathText(data);
}
