// Text and path helpers: 8-bit strings in code page 936, positions counting bytes.
// Portable: the one thing of the system they need is the double-byte rule (CodePage.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "CodePage.h"

// --- Double-byte awareness -------------------------------------------------------------
// Under a double-byte code page (936), a byte such as "\" (0x5C) can be the second byte of a
// character; such a byte is never a separator, backslash or start of a placeholder.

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
// whole text, Right is emptied and the result is false. The same variable may be passed as
// text and as Left or Right.
bool SplitAt(const std::string& text, std::string& left, std::string& right,
             const std::string& separator = "=");

// The trimmed text with one trailing backslash ("\" for an empty or blank text).
std::string AddBackslash(const std::string& text);

// The trimmed text without one trailing backslash.
std::string RemoveBackslash(const std::string& text);

// The folder part of a path, up to and including its last "\\" or ":" ("" when it has none),
// and the file-name part after it. A "\\" that is the second byte of a double-byte character
// does not count.
std::string ExtractFilePath(const std::string& path);
std::string ExtractFileName(const std::string& path);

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
