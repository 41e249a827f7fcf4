// The double-byte rule of code page 936, the code page of every text of the program (the
// package's files, the built-in texts, Uninst.log). A lead byte and the byte after it make one
// character, and that second byte may be 0x5C ("\"). The rule is the program's own table in
// every build: the system's code page (950 on a Traditional Chinese system, 932 on a Japanese
// one) has other lead bytes and never decides how the program's texts are read.
#pragma once

#include <string>

// Code page 936's rule, the same on every system: 0x81 to 0xFE are lead bytes.
bool IsLeadByte936(unsigned char b);

// Conversions between code page 936 and UTF-16, for profile files written with a byte-order
// mark. Each build provides them: the Windows programs use the system's conversion of code
// page 936 (which also takes near matches, such as "À" for "à"), the host build the C
// library's (iconv), which knows neither near matches nor the user-defined characters of 936.
// The text given must be well formed (every lead byte followed by a trail byte).
std::u16string Cp936ToUtf16(const std::string& text);
// Every UTF-16 unit without a character in 936, a lone surrogate and each half of a pair too,
// becomes "?".
std::string Utf16ToCp936(const std::u16string& text);
