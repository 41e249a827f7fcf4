// TIniFile: read access to a profile file (sections in brackets, key=value lines). A missing
// file, section or key reads as the default; section and key names match without regard to
// case. On the NT family the file's bytes are read by the program's own reader, TProfileText,
// which reads them as code page 936 on every system: the system's reader would take them in
// the system's own code page (1252 on an English system). On the 9x family the system's
// reader (GetPrivateProfileStringA) reads them as they are, as it always did.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "Profile.h"

class TProfileText;

class TIniFile : public TProfile {
public:
  // The longest value handed out, in bytes; a longer value is cut there.
  static constexpr size_t kMaxValueLength = 2047;

  explicit TIniFile(const std::string& fileName);
  ~TIniFile() override;

  const std::string& FileName() const { return FFileName; }
  std::string ReadString(const std::string& section, const std::string& key,
                         const std::string& defaultValue) const override;

private:
  // The file's text as last read; read again when the file's size or time changes, as the
  // system's reader does, so a file rewritten between two reads is read anew.
  const TProfileText* Text(bool& opened) const;

  std::string FFileName;
  mutable std::unique_ptr<TProfileText> FText;
  mutable uint64_t FSize = 0, FTime = 0;
};

// The system's profile reader itself (GetPrivateProfileStringA), at most kMaxValueLength
// bytes: the 9x family's reading, and the measure of TProfileText.
std::string SystemProfileString(const std::string& fileName, const std::string& section,
                                const std::string& key, const std::string& defaultValue);
