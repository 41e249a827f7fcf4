// Reading of a profile file: "[Section]" lines and "Key=value" lines. Two readers implement
// it: TIniFile in the Windows programs (the system's own profile reader) and TProfileText
// (ProfileText.h), which follows the same rules over the file's bytes without a system.
#pragma once

#include <string>

class TProfile {
public:
  virtual ~TProfile() = default;

  // The value of key in section, as 8-bit text in code page 936; defaultValue when the
  // file, the section or the key is missing. Section and key names match without regard to
  // case.
  virtual std::string ReadString(const std::string& section, const std::string& key,
                                 const std::string& defaultValue) const = 0;
};
