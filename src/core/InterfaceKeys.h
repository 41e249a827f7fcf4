// The interface file's own text rules over a profile: its keys (InterfaceSchema.h), the
// numbered key families and the parts of a CheckKey entry. Portable: Setup.exe applies them to
// the system's profile reader, a program without that system to TProfileText.
#pragma once

#include <string>

#include "InterfaceSchema.h"
#include "Profile.h"
#include "StringList.h"

// The value of a key of the schema; empty when it is missing.
inline std::string ReadInterfaceKey(const TProfile& profile, const TInterfaceKey& key) {
  return profile.ReadString(key.Section, key.Name, "");
}

// A numbered family is the key itself, then key2, key3 ... key99; there is no key1.
constexpr int kKeyFamilySize = 99;

// The name of member n (1 to kKeyFamilySize) of the family of key: key itself for 1, else key
// followed by n in decimal.
std::string NumberedKey(const std::string& key, int n);
inline std::string NumberedKey(const TInterfaceFamily& family, int n) {
  return NumberedKey(family.Name, n);
}
// The value of member n of the family, as read (not trimmed).
inline std::string ReadFamilyMember(const TProfile& profile, const TInterfaceFamily& family, int n) {
  return profile.ReadString(family.Section, NumberedKey(family, n), "");
}

// The family's values in order, each trimmed, up to the first missing or empty one (later
// members are not read).
TStringList ReadKeyFamily(const TProfile& profile, const std::string& section,
                          const std::string& key);
inline TStringList ReadKeyFamily(const TProfile& profile, const TInterfaceFamily& family) {
  return ReadKeyFamily(profile, family.Section, family.Name);
}

// The parts of a CheckKey entry "ROOT\key\path:value".
struct TCheckKeyParts {
  std::string RootName;   // the text before the first backslash; empty without one
  std::string KeyPath;    // the key below the root: up to the first colon, empty without one
  std::string ValueName;  // after that colon; without a colon, all of the text after the root
};

// Splits an entry as read (not trimmed). The text after the root name is first cut to 999
// bytes at a character boundary, then split at its first colon, so a colon further on belongs
// to the value name's lost part. The parts below the root only matter when RootName names a
// registry root: under any other name no key opens.
TCheckKeyParts SplitCheckKey(const std::string& entry);
