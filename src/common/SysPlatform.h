// The platform family that the program runs on: it decides, among other things, whether the
// system is called with wide (UTF-16) or ANSI texts (SysText.h).
#pragma once

// The platform family from the system's version query: 1 Windows 9x, 2 NT, 0 when the query
// fails.
int GetPlatformId();
