// TIniFile: read access to a profile file (sections in brackets, key=value lines) through
// the system's profile reader. A missing file, section or key reads as the default; section
// and key names match without regard to case. TProfileText follows the same rules without
// the system.
#pragma once

#include <cstddef>
#include <string>

#include "Profile.h"

class TIniFile : public TProfile {
public:
  // The system reads at most this many bytes of a value; a longer value is cut there.
  static constexpr size_t kMaxValueLength = 2047;

  explicit TIniFile(const std::string& fileName) : FFileName(fileName) {}

  const std::string& FileName() const { return FFileName; }
  std::string ReadString(const std::string& section, const std::string& key,
                         const std::string& defaultValue) const override;

private:
  std::string FFileName;
};
