// The double-byte rule of the ANSI code page, the one thing of the system's code page that the
// text helpers need. Under a double-byte code page (936), a lead byte and the byte after it
// make one character, and that second byte may be 0x5C ("\").
#pragma once

#include <string>

// True when the byte is a lead byte of the active ANSI code page. Each build provides it: the
// Windows programs ask the system, the host build uses the table of code page 936 below.
bool IsLeadByte(unsigned char b);

// Code page 936's own rule, the same on every system: 0x81 to 0xFE are lead bytes.
bool IsLeadByte936(unsigned char b);

// Conversions between code page 936 and UTF-16, for profile files written with a byte-order
// mark. Each build provides them: the Windows programs use the system's conversion (which
// also takes near matches, such as "À" for "à"), the host build the C library's (iconv), which
// knows neither near matches nor the user-defined characters of 936.
// The text given must be well formed (every lead byte followed by a trail byte).
std::u16string Cp936ToUtf16(const std::string& text);
// Every UTF-16 unit without a character in 936, a lone surrogate and each half of a pair too,
// becomes "?".
std::string Utf16ToCp936(const std::u16string& text);
