// InstCodes: plain helper functions shared by the script parser and its neighbours.
// Texts are 8-bit strings in the system's ANSI code page; positions count bytes.
#pragma once

#include <cstddef>
#include <string>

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
