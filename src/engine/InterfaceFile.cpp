// The interface settings file: the numbered key families and the proposed destination.
#include "IniFile.h"
#include "InstCodes.h"
#include "Registry.h"
#include "InstallEngine.h"

namespace {

// Key names of a numbered family: the key itself, then key2 ... key99 (never key1).
std::string NumberedKey(const std::string& key, int n) {
  return n == 1 ? key : key + std::to_string(n);
}
constexpr int kFamilySize = 99;

// The first count bytes of text, shortened by one byte when the cut would split a
// double-byte character.
std::string Head(const std::string& text, size_t count) {
  if (text.size() <= count) return text;
  size_t end = 0;
  while (end < count) {
    size_t next = end + CharLength(text, end);
    if (next > count) break;
    end = next;
  }
  return text.substr(0, end);
}
constexpr size_t kEntryPartLimit = 999;

}  // namespace

void TInstallEngine::ReadIniList(TStringList& list, const std::string& section,
                                 const std::string& key) {
  list.Clear();
  if (!FIni) return;
  for (int n = 1; n <= kFamilySize; ++n) {
    const std::string value = Trim(FIni->ReadString(section, NumberedKey(key, n), ""));
    if (value.empty()) break;
    list.Add(value);
  }
}

std::string TInstallEngine::FindDefaultDir(TIniFile& ini, const std::string& section) {
  std::string result;
  TRegistry reg;  // closes its key when it goes, also when a read raises
  for (int n = 1; n <= kFamilySize; ++n) {
    std::string entry = ini.ReadString(section, NumberedKey("CheckKey", n), "");
    if (entry.empty()) break;

    // Root name: the text before the first backslash (all of an entry without one, which
    // is then no root name). An unknown root leaves the entry whole and opens nothing.
    std::string rootName, rest;
    const bool hasBackslash = SplitAt(entry, rootName, rest, "\\");
    if (!hasBackslash) rootName.clear();
    if (SetRootKeyByName(reg, rootName)) entry = Head(rest, kEntryPartLimit);

    // Key path before the first colon, value name after it; without a colon the entry is
    // the value name of the root itself.
    std::string keyPath, valueName;
    if (SplitAt(entry, keyPath, valueName, ":")) {
      valueName = Head(valueName, kEntryPartLimit);
    } else {
      valueName = Head(keyPath, kEntryPartLimit);
      keyPath.clear();
    }

    if (!reg.OpenKey(keyPath, false)) continue;
    result = reg.ReadString(valueName);
    if (!result.empty()) break;
  }
  reg.CloseKey();
  if (result.empty()) result = ini.ReadString(section, "DefaultDir", "");
  return result;
}
