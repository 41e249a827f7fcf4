// The portable core's code page rule in the Windows programs: the system's answer for the
// active ANSI code page.
#include <windows.h>

#include "CodePage.h"

bool IsLeadByte(unsigned char b) { return b >= 0x80 && IsDBCSLeadByte(b); }
