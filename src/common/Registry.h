// TRegistry: registry access through one object that holds a root and at most one open key,
// directly over RegCreateKeyEx, RegOpenKeyEx, RegQueryValueEx, RegSetValueEx and RegCloseKey.
// Key paths, value names and texts are texts of the program (code page 936): on the NT family
// they go to the wide functions converted to UTF-16, so a text value holds the intended
// characters whatever the system's code page; on the 9x family the ANSI functions take them
// (SysText.h).
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "Errors.h"
#include "SysText.h"

// True when key is one of the system's predefined root handles (HKEY_CLASSES_ROOT and the
// rest).
bool IsPredefinedKey(HKEY key);

// Owns one open registry key and closes it in its destructor, so a key is released also when
// an error passes. A predefined root handle is never closed: the system may hand one back
// when a key is opened with an empty path.
class TRegKeyHandle {
public:
  TRegKeyHandle() = default;
  explicit TRegKeyHandle(HKEY key) : FKey(key) {}
  ~TRegKeyHandle() { Reset(); }
  TRegKeyHandle(const TRegKeyHandle&) = delete;
  TRegKeyHandle& operator=(const TRegKeyHandle&) = delete;

  HKEY Get() const { return FKey; }
  bool IsOpen() const { return FKey != nullptr; }
  // Closes the key held so far (if any) and takes key in its place.
  void Reset(HKEY key = nullptr);

private:
  HKEY FKey = nullptr;
};

class TRegistry {
public:
  // A new object has the root HKEY_CURRENT_USER and no open key.
  TRegistry() = default;
  TRegistry(const TRegistry&) = delete;
  TRegistry& operator=(const TRegistry&) = delete;

  HKEY RootKey() const { return FRootKey; }
  // Any value is taken unchecked. A different root closes the open key; the same root changes
  // nothing. Under a value that is no predefined key every open and create fails.
  void SetRootKey(HKEY root);

  // The open key, nullptr when none is open.
  HKEY CurrentKey() const { return FCurrentKey.Get(); }
  bool HasCurrentKey() const { return FCurrentKey.IsOpen(); }
  void CloseKey() { FCurrentKey.Reset(); }

  // Path rule of OpenKey and CreateKey: a path beginning with "\" counts from the root (that
  // "\" is dropped), any other path from the open key, or from the root when none is open.
  //
  // Opens the key with KEY_ALL_ACCESS. With canCreate and a non-empty path a missing key is
  // created (non-volatile). On success it becomes the open key (the previous one is closed);
  // on failure the result is false and nothing changes.
  bool OpenKey(const std::string& path, bool canCreate);
  // Creates the key with any missing parents (or finds it) and closes it again; the open key
  // stays. False when it cannot be created.
  bool CreateKey(const std::string& path);

  // True when the open key holds a value of that name (false with no key open).
  bool ValueExists(const std::string& name) const;

  // The number of a REG_DWORD value. Raises "Failed to get data for '<name>'" when the value
  // cannot be read (missing, no key open, or more than 4 bytes) and "Invalid data type for
  // '<name>'" when it is of another type.
  int32_t ReadInteger(const std::string& name) const;
  // The text of a REG_SZ or REG_EXPAND_SZ value, unexpanded, up to its first NUL; empty when
  // the value is missing, empty, or no key is open. Raises "Invalid data type for '<name>'"
  // for a value of another type and "Failed to get data for '<name>'" when the read fails.
  std::string ReadString(const std::string& name) const;
  // The same text as the system holds it, in UTF-16 (on the 9x family converted from the
  // system's code page): for a path that code page 936 may not hold.
  TWideText ReadWideString(const std::string& name) const;

  // Writes replace any value of that name, whatever its type. Each raises "Failed to set data
  // for '<name>'" when the write is refused, also when no key is open.
  void WriteInteger(const std::string& name, int32_t value);
  // REG_SZ: every character of the text (NULs inside included) and one NUL.
  void WriteString(const std::string& name, const std::string& text);
  // REG_EXPAND_SZ, the same way; the text is not expanded.
  void WriteExpandString(const std::string& name, const std::string& text);
  // REG_BINARY, exactly size bytes (0 allowed).
  void WriteBinaryData(const std::string& name, const void* data, size_t size);

private:
  // The key a path starts from and the path without its leading "\".
  HKEY BaseKey(const std::string& path, std::string& relative) const;
  void WriteData(const std::string& name, DWORD type, const void* data, size_t size);
  void WriteText(const std::string& name, DWORD type, const std::string& text);
  // The value's type and data as the system hands them out (UTF-16 texts on the NT family);
  // the system's result code.
  LONG QueryValue(const std::string& name, DWORD& type, std::string& data) const;

  HKEY FRootKey = HKEY_CURRENT_USER;
  TRegKeyHandle FCurrentKey;
};

// Thin forms of the registry functions for code that holds keys of its own, with texts of the
// program, wide on the NT family as TRegistry's. Results are the system's.
LONG SysRegOpenKeyEx(HKEY parent, const std::string& path, REGSAM access, HKEY& key);
LONG SysRegDeleteKey(HKEY parent, const std::string& path);
LONG SysRegDeleteValue(HKEY key, const std::string& name);
// The name of the index-th subkey or value of a key.
LONG SysRegEnumKey(HKEY key, DWORD index, std::string& name);
LONG SysRegEnumValue(HKEY key, DWORD index, std::string& name);
// A value's type and bytes exactly as the system hands them out (texts in UTF-16 on the NT
// family), and the same written back: what an uninstall restores is what was there.
LONG SysRegQueryRaw(HKEY key, const std::string& name, DWORD& type, std::string& data);
LONG SysRegSetRaw(HKEY key, const std::string& name, DWORD type, const std::string& data);
// A folder named by a text value (REG_SZ, REG_EXPAND_SZ) of an open key, its %variables%
// expanded, as SystemPathText gives it; empty when the value is missing or of another type.
std::string SysRegQueryPath(HKEY key, const std::string& name);
