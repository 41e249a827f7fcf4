#include "IniFile.h"

#include <windows.h>

#include <cstring>

#include "Errors.h"
#include "Handle.h"
#include "ProfileText.h"
#include "SysFiles.h"
#include "SysText.h"
#include "Text.h"
#include "TextFiles.h"

std::string SystemProfileString(const std::string& fileName, const std::string& section,
                                const std::string& key, const std::string& defaultValue) {
  char buffer[TIniFile::kMaxValueLength + 1] = {};
  DWORD len = GetPrivateProfileStringA(section.c_str(), key.c_str(), defaultValue.c_str(),
                                       buffer, sizeof buffer, fileName.c_str());
  if (len > TIniFile::kMaxValueLength) len = TIniFile::kMaxValueLength;
  // The text ends at its first NUL: a value cut at the limit inside a double-byte character
  // is reported one byte longer than Wine writes it.
  return std::string(buffer, strnlen(buffer, len));
}

TIniFile::TIniFile(const std::string& fileName) : FFileName(fileName) {}

TIniFile::~TIniFile() = default;

const TProfileText* TIniFile::Text(bool& opened) const {
  opened = true;
  THandle file(SysCreateFile(FFileName, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                             OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL));
  BY_HANDLE_FILE_INFORMATION info = {};
  if (!file.Valid()) {
    // A missing file is an empty one; any other failure (no access, held without sharing, a
    // missing folder) leaves the file unread.
    const DWORD error = GetLastError();
    opened = error == ERROR_FILE_NOT_FOUND;
    FText.reset(opened ? new TProfileText(std::string()) : nullptr);
    FSize = FTime = 0;
    return FText.get();
  }
  if (!GetFileInformationByHandle(file.Get(), &info)) {
    opened = false;
    return nullptr;
  }
  const uint64_t size = static_cast<uint64_t>(info.nFileSizeHigh) << 32 | info.nFileSizeLow;
  const uint64_t time = static_cast<uint64_t>(info.ftLastWriteTime.dwHighDateTime) << 32 |
                        info.ftLastWriteTime.dwLowDateTime;
  if (FText && size == FSize && time == FTime) return FText.get();
  file.Close();
  std::string bytes;
  try {
    bytes = LoadFileText(FFileName);
  } catch (const Exception&) {
    opened = false;
    FText.reset();
    return nullptr;
  }
  FText.reset(new TProfileText(bytes));
  FSize = size;
  FTime = time;
  return FText.get();
}

std::string TIniFile::ReadString(const std::string& section, const std::string& key,
                                 const std::string& defaultValue) const {
  if (!WideApi()) return SystemProfileString(FFileName, section, key, defaultValue);
  bool opened = true;
  if (const TProfileText* text = Text(opened)) return text->ReadString(section, key, defaultValue);
  // A file that cannot be opened hands out the default without its trailing blanks (never its
  // first character), quotes and all.
  std::string value = defaultValue.substr(0, defaultValue.find('\0'));
  while (value.size() > 1 && value.back() == ' ') value.pop_back();
  size_t end = 0;
  while (end < value.size() && end + CharLength(value, end) <= kMaxValueLength)
    end += CharLength(value, end);
  return value.substr(0, end);
}
