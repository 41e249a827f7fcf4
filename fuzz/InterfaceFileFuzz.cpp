// The interface file's reader: a whole file's bytes read by the profile rules, every key the
// wizard reads, the numbered key families, and the text handling of the proposed-folder lookup
// (the CheckKey entries split into root, key path and value name), against a stand-in registry.
//
// Input: the bytes of interface.ini.
#include <iterator>
#include <set>

#include "FuzzText.h"
#include "InterfaceKeys.h"
#include "ProfileText.h"
#include "ScriptSchema.h"
#include "Text.h"

namespace {

constexpr size_t kValueLimit = 2047;

const std::set<std::string> kRoots(std::begin(kScriptRootNames), std::end(kScriptRootNames));

// The proposed folder, as the wizard finds it, with a registry in which only values named
// "InstallDir" exist, each holding its key path.
std::string FindDefaultDir(const TProfile& ini) {
  for (int n = 1; n <= kKeyFamilySize; ++n) {
    const std::string entry = ReadFamilyMember(ini, IniKey::CheckKey, n);
    if (entry.empty()) break;
    const TCheckKeyParts parts = SplitCheckKey(entry);
    FUZZ_CHECK(FindText(parts.RootName, "\\") == std::string::npos);
    FUZZ_CHECK(parts.KeyPath.size() + parts.ValueName.size() < 1000);
    if (kRoots.count(parts.RootName) == 0) continue;
    if (parts.ValueName == "InstallDir" && !parts.KeyPath.empty()) return parts.KeyPath;
  }
  return ReadInterfaceKey(ini, IniKey::DefaultDir);
}

void CheckFamily(const TProfile& ini, const TInterfaceFamily& key) {
  const TStringList family = ReadKeyFamily(ini, key);
  FUZZ_CHECK(family.Count() <= static_cast<size_t>(kKeyFamilySize));
  for (const std::string& entry : family.Lines) FUZZ_CHECK(!entry.empty() && Trim(entry) == entry);
}

}  // namespace

void FuzzInterfaceFile(const uint8_t* data, size_t size) {
  const std::string bytes = InputText(data, size);
  const TProfileText ini(bytes);

  for (const TInterfaceSchemaKey& key : kInterfaceKeys) {
    if (key.Family) {
      CheckFamily(ini, TInterfaceFamily{key.Section, key.Name});
    } else {
      FUZZ_CHECK(ini.ReadString(key.Section, key.Name, "").size() <= kValueLimit);
    }
  }
  FUZZ_CHECK(ini.ReadString("", "", "").size() <= kValueLimit);
  (void)FindDefaultDir(ini);

  // Names taken from the file itself, so that the matching of odd names is reached too: the
  // section of every "[" line, and each key name asked for in that section and in the one
  // without a name. A default is handed out with its trailing spaces removed.
  const TStringList lines = InputLines(bytes);
  std::string section;
  size_t asked = 0;
  for (const std::string& line : lines.Lines) {
    if (++asked > 64) break;
    if (!line.empty() && line[0] == '[') {
      section = line.substr(1, line.find(']') == std::string::npos ? std::string::npos
                                                                    : line.find(']') - 1);
      continue;
    }
    const std::string name = line.substr(0, line.find('='));
    FUZZ_CHECK(ini.ReadString(section, name, "").size() <= kValueLimit);
    (void)ini.ReadString("", name, "default  ");
    (void)ini.ReadString(name, name, name);
  }
}

FUZZ_TARGET(FuzzInterfaceFile)
