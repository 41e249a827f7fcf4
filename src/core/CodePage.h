// The double-byte rule of the ANSI code page, the one thing of the system's code page that the
// text helpers need. Under a double-byte code page (936), a lead byte and the byte after it
// make one character, and that second byte may be 0x5C ("\\").
#pragma once

// True when the byte is a lead byte of the active ANSI code page. Each build provides it: the
// Windows programs ask the system, the host build uses the table of code page 936 below.
bool IsLeadByte(unsigned char b);

// Code page 936's own rule, the same on every system: 0x81 to 0xFE are lead bytes.
bool IsLeadByte936(unsigned char b);
