// File and folder facilities of the install engine.
#pragma once

#include <string>

#include "Handle.h"
#include "Text.h"


bool FileExists(const std::string& path);       // an existing file, not a folder
bool DirectoryExists(const std::string& path);  // an existing folder

// Creates a folder together with all its missing parents; true when the folder exists
// afterwards. An empty name raises Exception("Unable to create directory").
bool ForceDirectories(const std::string& dir);

// Copies source over dest so that a failed copy never costs the file it was to replace: over
// an existing file the bytes go to a temporary file in dest's folder first, which then takes
// dest's place in one step (written through); a new file is copied in place. On any failure
// what the copy left (the temporary file, or the beginning of the new one) is removed, dest
// stays as it was, the result is false and the system's error code is left for GetLastError.
// Otherwise as CopyFileA with fail-if-exists false: dest gets the source's attributes and time
// stamps, and a dest that CopyFileA could not write over (held open elsewhere, read-only, a
// folder, the source itself) fails before anything is copied. destExists tells whether
// something of dest's name exists (GetFileAttributesA succeeds), which the caller has just
// looked up.
bool CopyFileReplacing(const std::string& source, const std::string& dest, bool destExists);
