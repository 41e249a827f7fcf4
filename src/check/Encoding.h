// The encoding checks of the package's text files: what Setup.exe, reading code page 936,
// would garble or stop at.
#pragma once

#include <string>

#include "Diagnostics.h"

// The encoding checks of one file's bytes, reported under fileName. A profile (interface.ini)
// may be UTF-16 with its mark: its reader takes it.
void CheckEncoding(const std::string& fileName, const std::string& bytes, bool profile,
                   TDiagnostics& diagnostics);
