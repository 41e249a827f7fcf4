// The paths that Uninst.log and the install record name, compared as the file system compares
// them: one spelling of a path, and equality without regard to the case of ASCII letters.
// Portable; the log's reading (UninstPlan) and the install record both use it.
#pragma once

#include <string>
#include <vector>

// The path as the steps use it: "/" read as "\", doubled backslashes folded except the two
// that begin a network path, no trailing backslash (but for a drive root, "C:\").
std::string NormalizeUninstPath(const std::string& path);

// True when a and b are the same text but for the case of ASCII letters (double-byte
// characters compare byte for byte).
bool SameFileName(const std::string& a, const std::string& b);

// True when path lies inside folder (at any depth, not the folder itself); both normalised.
bool PathInFolder(const std::string& path, const std::string& folder);

// The parts of a path between backslashes, from pos on, split on character boundaries (a 0x5C
// that is the second byte of a double-byte character does not separate). Of a normalised
// path, the drive ("C:") or the two empty names before a network server are parts too.
std::vector<std::string> PathParts(const std::string& path, size_t pos = 0);
