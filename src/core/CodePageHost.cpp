// The host build has no system code page to ask: its texts are code page 936, as the
// packages are.
#include "CodePage.h"

bool IsLeadByte(unsigned char b) { return IsLeadByte936(b); }
