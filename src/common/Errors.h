// Errors of the program: every failure is raised as an exception carrying a message text
// (code page 936, as every text of the program), and the application-wide handler shows it.
#pragma once

#include <string>

#include "Exception.h"

// Raises Exception with the text: the C++ library's own errors in Setup.exe (ThrowHelpers.cpp).
[[noreturn]] void RaiseLibraryError(const char* text);

// The system's text for an error code, without trailing blanks, line ends and full stops.
std::string SysErrorMessage(unsigned long code);
