// The stub program as the packer writes it: its sections only (an old certificate table or
// appended data dropped), with the version information of the package put in place of the
// stub's own.
#pragma once

#include <cstdint>
#include <string>

// The texts of the version information; empty ones keep the stub's.
struct TPackVersion {
  std::u16string ProductName, ProductVersion, FileVersion, CompanyName, FileDescription,
      LegalCopyright, OriginalFilename;
};

// "1.2.3.4" (fewer parts allowed) as the four numbers of the fixed version; false when the
// text is not such a version.
bool ParseVersionNumbers(const std::u16string& text, uint16_t numbers[4]);

// The whole version resource (VS_VERSIONINFO) for the texts, in Simplified Chinese (0x0804)
// with UTF-16 texts.
std::string BuildVersionResource(const TPackVersion& version);

// True when the program at the front is setupstub (its version information's InternalName),
// which starts the package's own Setup.exe and needs it packed; setupfront, which is Setup
// itself, needs no Setup.exe in the archive.
bool StubStartsSetup(const std::string& program);

// Prepares the stub's bytes in place. False, with a message, when they are no PE file, or the
// new version resource does not fit the room the stub keeps for it.
bool PrepareStub(std::string& stub, const TPackVersion& version, std::string& error);
