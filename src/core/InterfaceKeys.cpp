/*
 * Turns a family of numbered profile keys into a list and a CheckKey entry into its parts, cutting
 * overlong text at a character boundary.
 */
#include "InterfaceKeys.h"

#include "Text.h"

namespace {

// The first count bytes of text, shortened by one byte when the cut would split a
// double-byte character.
std::string Head(const std::string& text, size_t count) {
  if (text.size() <= count) return text;
  size_t end = 0;
  while (end < count) {
    // A two-byte character that starts at offset 998 would end at 1000, past a count of 999, so
    // the cut falls at 998.
    size_t next = end + CharLength(text, end);
    if (next > count) break;
    end = next;
  }
  return text.substr(0, end);
}
constexpr size_t kEntryPartLimit = 999;

}  // namespace

std::string NumberedKey(const std::string& key, int n) {
  return n == 1 ? key : key + std::to_string(n);
}

TStringList ReadKeyFamily(const TProfile& profile, const std::string& section,
                          const std::string& key) {
  TStringList list;
  for (int n = 1; n <= kKeyFamilySize; ++n) {
    const std::string value = Trim(profile.ReadString(section, NumberedKey(key, n), ""));
    if (value.empty()) break;
    list.Add(value);
  }
  return list;
}

TCheckKeyParts SplitCheckKey(const std::string& entry) {
  TCheckKeyParts parts;
  std::string rest;
  if (!SplitAt(entry, parts.RootName, rest, "\\")) parts.RootName.clear();
  if (!SplitAt(Head(rest, kEntryPartLimit), parts.KeyPath, parts.ValueName, ":")) {
    // Without a colon the text after the root is all value name: "ROOT\abc" gives an empty key
    // path and the name "abc".
    parts.ValueName = std::move(parts.KeyPath);
    parts.KeyPath.clear();
  }
  return parts;
}
