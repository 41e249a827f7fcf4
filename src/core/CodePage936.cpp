/*
 * Judges the byte's value alone: 0x80 and 0xFF are single.
 */
#include "CodePage.h"

bool IsLeadByte936(unsigned char b) { return b >= 0x81 && b <= 0xFE; }
