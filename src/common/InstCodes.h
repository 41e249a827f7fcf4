// InstCodes: plain helper functions shared by the script parser and its neighbours.
// Texts are 8-bit strings in the system's ANSI code page; positions count bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

class TRegistry;

// --- Double-byte awareness -------------------------------------------------------------
// Under a double-byte code page (936), a byte such as "\" (0x5C) can be the second byte of a
// character; such a byte is never a separator, backslash or start of a placeholder.

// True when the byte is a lead byte of the active ANSI code page.
bool IsLeadByte(unsigned char b);

// Length in bytes of the character starting at pos: 2 for a lead byte followed by another
// byte, otherwise 1 (a lone lead byte at the end counts as one character).
size_t CharLength(const std::string& text, size_t pos);

// First occurrence of what at a character boundary at or after from (from must itself be a
// boundary); npos when none or when what is empty.
size_t FindText(const std::string& text, const std::string& what, size_t from = 0);

// True when the text's last character is the single byte c (not the second byte of a
// double-byte character).
bool EndsWithChar(const std::string& text, char c);

// Every occurrence of what (at character boundaries, left to right, not overlapping)
// replaced by with; the inserted text is not searched again.
std::string ReplaceAll(const std::string& text, const std::string& what, const std::string& with);

// ReplaceAll, but a single-byte character of what matches its letter in either case (ASCII
// letters only); double-byte characters must match byte for byte.
std::string ReplaceAllIgnoreCase(const std::string& text, const std::string& what,
                                 const std::string& with);

// --- Text and path helpers -------------------------------------------------------------

// Removes every leading and trailing byte whose value is 32 or lower.
std::string Trim(const std::string& text);

// Splits text at the first occurrence of separator ("=" when empty). Left gets the bytes
// before it, Right those after it, neither trimmed; without the separator Left gets the
// whole text, Right is emptied and the result is false. The text is taken by value, so the
// same variable may be passed as text and as Left or Right.
bool SplitAt(std::string text, std::string& left, std::string& right,
             const std::string& separator = "=");

// The trimmed text with one trailing backslash ("\" for an empty or blank text).
std::string AddBackslash(const std::string& text);

// The trimmed text without one trailing backslash.
std::string RemoveBackslash(const std::string& text);

// The Windows folder and the system folder, each ending with "\".
std::string GetWindowsDir();
std::string GetSystemDir();

// The platform family from the system's version query: 1 Windows 9x, 2 NT, 0 when the query
// fails.
int GetPlatformId();

// --- Hex digits ---
// A hex digit is "0"-"9", "A"-"F" or "a"-"f". Both functions accept any text: a character
// that is not a hex digit (a blank too) is passed over, so the value is that of the hex
// digits the text holds, in their order.

// The hexadecimal value of the text's digits as a 32-bit number; 0 for a text without any.
// Of more than eight digits only the last eight count (the value is taken modulo 2^32), so
// the low 8 bits are always the value of the last two digits. "ffffffff" gives -1.
int32_t HexToInt(const std::string& text);

// One byte from the text's first two characters, the first being the high digit (HexToInt of
// those two); characters after the second are ignored. Fewer than two characters give 0.
uint8_t HexToByte(const std::string& text);

// --- Registry roots and shared-DLL counters ---

// The root selected for a name that is none of the five known ones: a number in the range of
// the predefined key handles that names none of them.
constexpr uint32_t kUnknownRootKey = 0x80000999;

// Closes the object's open key and selects the root named exactly (case counts, nothing is
// trimmed) "HKEY_CLASSES_ROOT", "HKEY_CURRENT_USER", "HKEY_LOCAL_MACHINE", "HKEY_USERS" or
// "HKEY_CURRENT_CONFIG"; any other name selects kUnknownRootKey, under which every open and
// create fails. True when the name is known.
bool SetRootKeyByName(TRegistry& reg, const std::string& name);

// Usage counters of shared files: one REG_DWORD per file under HKEY_LOCAL_MACHINE's
// "SOFTWARE\Microsoft\Windows\CurrentVersion\SharedDLLs", named by the path exactly as
// given. Both leave HKEY_LOCAL_MACHINE selected and no key open, and open the counter key with
// may-create. A key that cannot be opened is silent: reading gives 0, writing does nothing.

// The stored count, 0 when there is none. Raises the registry error for a value that is no
// number of 4 bytes.
int32_t GetSharedDllCount(TRegistry& reg, const std::string& fileName);
// Stores the count, replacing any value of that name; 0 is stored as the value 0.
void SetSharedDllCount(TRegistry& reg, const std::string& fileName, int32_t count);
