/*
 * Reads INI values through the Windows profile API, with the caller's default for a missing key.
 */
#include "IniFile.h"

#include <windows.h>

std::string TIniFile::ReadString(const std::string& section, const std::string& key,
                                 const std::string& defaultValue) const {
  char buffer[kMaxValueLength + 1];
  // Longer values are cut to kMaxValueLength bytes; the extra byte holds the null.
  DWORD len = GetPrivateProfileStringA(section.c_str(), key.c_str(), defaultValue.c_str(),
                                       buffer, sizeof buffer, FFileName.c_str());
  if (len > kMaxValueLength) len = kMaxValueLength;
  return std::string(buffer, len);
}
