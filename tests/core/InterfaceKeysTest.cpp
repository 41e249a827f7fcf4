#include <gtest/gtest.h>

#include <map>
#include <set>

#include "InterfaceKeys.h"
#include "ProfileText.h"

namespace {

// A profile of one section that records which keys were asked for.
class TRecordingProfile : public TProfile {
public:
  std::map<std::string, std::string> Values;
  mutable std::vector<std::string> Asked;

  std::string ReadString(const std::string& section, const std::string& key,
                         const std::string& defaultValue) const override {
    Asked.push_back(key);
    auto it = Values.find(key);
    return section == "S" && it != Values.end() ? it->second : defaultValue;
  }
};

TEST(ReadKeyFamily, ReadsUpToTheFirstMissingOrEmptyMember) {
  struct Case {
    const char* name;
    std::map<std::string, std::string> values;
    std::vector<std::string> expected;
  };
  std::map<std::string, std::string> hundred;
  std::vector<std::string> first99;
  for (int n = 1; n <= 100; ++n) {
    hundred[NumberedKey("K", n)] = "v" + std::to_string(n);
    if (n <= 99) first99.push_back("v" + std::to_string(n));
  }
  const Case cases[] = {
      {"gap ends the family", {{"K", "a"}, {"K3", "c"}}, {"a"}},
      {"there is no K1", {{"K1", "a"}, {"K2", "b"}}, {}},
      {"values are trimmed", {{"K", " \ta b \x01"}, {"K2", "b"}}, {"a b", "b"}},
      {"a blank value ends it", {{"K", "a"}, {"K2", " \t "}, {"K3", "c"}}, {"a"}},
      {"at most 99 members", hundred, first99},
  };
  for (const Case& c : cases) {
    TRecordingProfile profile;
    profile.Values = c.values;
    EXPECT_EQ(ReadKeyFamily(profile, "S", "K").Lines, c.expected) << c.name;
    // Nothing is read after the member that ended the family.
    const size_t read = std::min<size_t>(c.expected.size() + 1, 99);
    EXPECT_EQ(profile.Asked.size(), read) << c.name;
    EXPECT_EQ(profile.Asked.back(), NumberedKey("K", static_cast<int>(read))) << c.name;
  }
}

TEST(ReadKeyFamily, OverTheProfileText) {
  const TProfileText profile(
      "[Prepare]\r\nstopservice = \"<Windows2000>Spooler\"\r\nStopService2=  \r\n"
      "StopService3=x\r\n[prepare]\r\nStopService2=hidden\r\n");
  EXPECT_EQ(ReadKeyFamily(profile, "PREPARE", "StopService").Lines,
            std::vector<std::string>{"<Windows2000>Spooler"});
}

TEST(SplitCheckKey, Table) {
  struct Case {
    std::string entry, root, keyPath, valueName;
  };
  // "乗" in code page 936 is 0x81 0x5C: its second byte is a backslash.
  const std::string trail5C = "\x81\x5C";
  const std::string k998(998, 'k');
  const Case cases[] = {
      {"HKEY_LOCAL_MACHINE\\Software\\Demo:InstallDir", "HKEY_LOCAL_MACHINE", "Software\\Demo",
       "InstallDir"},
      {"HKEY_CURRENT_USER\\:Dir", "HKEY_CURRENT_USER", "", "Dir"},
      {"HKEY_CURRENT_USER\\Value", "HKEY_CURRENT_USER", "", "Value"},
      {"HKEY_CURRENT_USER\\A:B:C", "HKEY_CURRENT_USER", "A", "B:C"},
      {" HKEY_CURRENT_USER \\Key: Name ", " HKEY_CURRENT_USER ", "Key", " Name "},
      {"Dir", "", "", ""},
      {"\\Key:Name", "", "Key", "Name"},
      {"R" + trail5C + "\\K" + trail5C + ":V" + trail5C, "R" + trail5C, "K" + trail5C,
       "V" + trail5C},
      // The text after the root is cut to 999 bytes before the colon is looked for ...
      {"R\\" + std::string(999, 'k') + ":V", "R", "", std::string(999, 'k')},
      // ... at a character boundary.
      {"R\\" + k998 + trail5C + "x", "R", "", k998},
  };
  for (const Case& c : cases) {
    const TCheckKeyParts parts = SplitCheckKey(c.entry);
    EXPECT_EQ(parts.RootName, c.root) << c.entry;
    EXPECT_EQ(parts.KeyPath, c.keyPath) << c.entry;
    EXPECT_EQ(parts.ValueName, c.valueName) << c.entry;
  }
}

// The schema's table is what the checker holds a file against: each key once, each in a
// section that the checker knows.
TEST(InterfaceSchema, TableNamesEachKeyOnceInAKnownSection) {
  const std::set<std::string> sections(std::begin(kInterfaceSections), std::end(kInterfaceSections));
  std::set<std::string> seen;
  for (const TInterfaceSchemaKey& key : kInterfaceKeys) {
    EXPECT_EQ(sections.count(key.Section), 1u) << key.Name;
    EXPECT_TRUE(seen.insert(std::string(key.Section) + "/" + key.Name).second) << key.Name;
  }
}

}  // namespace
