#include "IniFile.h"

#include <windows.h>

#include <cstring>

std::string TIniFile::ReadString(const std::string& section, const std::string& key,
                                 const std::string& defaultValue) const {
  char buffer[kMaxValueLength + 1] = {};
  DWORD len = GetPrivateProfileStringA(section.c_str(), key.c_str(), defaultValue.c_str(),
                                       buffer, sizeof buffer, FFileName.c_str());
  if (len > kMaxValueLength) len = kMaxValueLength;
  // The text ends at its first NUL: a value cut at the limit inside a double-byte character
  // is reported one byte longer than Wine writes it.
  return std::string(buffer, strnlen(buffer, len));
}
