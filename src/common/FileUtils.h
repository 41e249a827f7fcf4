// File and folder facilities of the install engine.
#pragma once

#include <string>

bool FileExists(const std::string& path);       // an existing file, not a folder
bool DirectoryExists(const std::string& path);  // an existing folder

// The folder part of a path, up to and including its last "\" or ":" ("" when it has none),
// and the file-name part after it. A "\" that is the second byte of a double-byte character
// does not count.
std::string ExtractFilePath(const std::string& path);
std::string ExtractFileName(const std::string& path);

// Creates a folder together with all its missing parents; true when the folder exists
// afterwards. An empty name raises Exception("Unable to create directory").
bool ForceDirectories(const std::string& dir);
