// FindDefaultDir against the real profile reader and the real registry, each test under a
// registry key of its own.
#include <gtest/gtest.h>

#include "IniFile.h"
#include "InstallEngine.h"
#include "RecordingUi.h"
#include "RegTestKey.h"
#include "Registry.h"
#include "TempDir.h"

namespace {

// Gives each test a registry key filled with values of several types, and an engine whose proposal
// Find reads from a section body written for that call.
class FindDefaultDir : public testing::Test {
protected:
  FindDefaultDir() {
    // The length counts the closing null, which belongs to the stored text: 11 characters and the
    // null make 12. Without a length the string would end before that null.
    WriteRaw(HKEY_CURRENT_USER, key.Path(), "Dir", REG_SZ, std::string("C:\\From\\Reg\0", 12));
    WriteRaw(HKEY_CURRENT_USER, key / "Sub", "Dir", REG_SZ, std::string("C:\\Sub\0", 7));
    WriteRaw(HKEY_CURRENT_USER, key.Path(), "Empty", REG_SZ, std::string("\0", 1));
    WriteRaw(HKEY_CURRENT_USER, key.Path(), "Expand", REG_EXPAND_SZ,
             std::string("%TEMP%\\App\0", 11));
    // The number 5 as a DWORD, lowest byte first; it is there for the type error test.
    WriteRaw(HKEY_CURRENT_USER, key.Path(), "Number", REG_DWORD, std::string("\x05\0\0\0", 4));
  }

  // The proposal for a [Step2] section body.
  std::string Find(const std::string& body) {
    // The file is written anew and read through a new TIniFile on each call, so no entry of an
    // earlier case is left over.
    WriteBytes(path, "[Step2]\r\n" + body);
    TIniFile ini(path);
    return engine.FindDefaultDir(ini);
  }
  // "HKEY_CURRENT_USER\<test key><rest>".
  std::string Key(const std::string& rest) { return "HKEY_CURRENT_USER\\" + key.Path() + rest; }

  TRegTestKey key;
  TempDir dir;
  // Built from dir, so it has to stay declared after it, as engine after ui.
  std::string path = dir / "interface.ini";
  TRecordingUi ui;
  TInstallEngine engine{ui};
};

TEST_F(FindDefaultDir, TriesEachEntryInTurnThenDefaultDir) {
  struct Case {
    const char* name;
    std::string body;
    std::string expected;
  };
  const std::string fallback = "DefaultDir=D:\\Default\r\n";
  // An entry is root, key path and value name: the root ends at the first backslash and the value
  // name follows the colon. A lookup that finds nothing, or an empty text, moves on to the next
  // entry, but an empty CheckKey ends the search before CheckKey2. The second entry is CheckKey2,
  // so CheckKey1 is ignored.
  const Case cases[] = {
      {"value found", "CheckKey=" + Key(":Dir") + "\r\n" + fallback, "C:\\From\\Reg"},
      {"key path below the root", "CheckKey=" + Key("\\Sub:Dir") + "\r\n" + fallback, "C:\\Sub"},
      {"missing key: next entry",
       "CheckKey=" + Key("\\Nowhere:Dir") + "\r\nCheckKey2=" + Key("\\Sub:Dir") + "\r\n",
       "C:\\Sub"},
      {"missing value: next entry",
       "CheckKey=" + Key(":Nothing") + "\r\nCheckKey2=" + Key(":Dir") + "\r\n", "C:\\From\\Reg"},
      {"empty text: next entry",
       "CheckKey=" + Key(":Empty") + "\r\nCheckKey2=" + Key(":Dir") + "\r\n", "C:\\From\\Reg"},
      {"expandable text is taken as stored", "CheckKey=" + Key(":Expand") + "\r\n",
       "%TEMP%\\App"},
      {"root names are exact", "CheckKey=hkey_current_user\\" + key.Path() + ":Dir\r\n" + fallback,
       "D:\\Default"},
      {"no backslash: no root", "CheckKey=Dir\r\n" + fallback, "D:\\Default"},
      {"empty CheckKey: no lookup at all", "CheckKey=\r\nCheckKey2=" + Key(":Dir") + "\r\n" + fallback,
       "D:\\Default"},
      {"CheckKey1 is not read", "CheckKey1=" + Key(":Dir") + "\r\n" + fallback, "D:\\Default"},
      {"nothing found, no DefaultDir", "CheckKey=" + Key(":Nothing") + "\r\n", ""},
      {"no entries", fallback, "D:\\Default"},
  };
  for (const Case& c : cases) EXPECT_EQ(Find(c.body), c.expected) << c.name;
}

TEST_F(FindDefaultDir, WithoutColonTheEntryNamesAValueOfTheRootItself) {
  // The value lies directly under HKEY_CURRENT_USER, outside the test's own key, so the process id
  // keeps its name apart from other runs and the test deletes it itself.
  const std::string name = "SetupTestRootValue" + std::to_string(GetCurrentProcessId());
  WriteRaw(HKEY_CURRENT_USER, "", name, REG_SZ, std::string("C:\\Root\0", 8));
  const std::string found = Find("CheckKey=HKEY_CURRENT_USER\\" + name + "\r\n");
  RegDeleteValueA(HKEY_CURRENT_USER, name.c_str());
  EXPECT_EQ(found, "C:\\Root");
}

TEST_F(FindDefaultDir, EntriesUpToCheckKey99AreTriedButNotCheckKey100) {
  // CheckKey and CheckKey2 to CheckKey98 make 98 misses without a gap in the numbers, so that
  // CheckKey99 is the entry that decides.
  std::string misses = "CheckKey=" + Key(":Nothing") + "\r\n";
  for (int n = 2; n <= 98; ++n) {
    misses += "CheckKey" + std::to_string(n) + "=" + Key(":Nothing") + "\r\n";
  }
  EXPECT_EQ(Find(misses + "CheckKey99=" + Key(":Dir") + "\r\nDefaultDir=D:\\Default\r\n"),
            "C:\\From\\Reg");
  EXPECT_EQ(Find(misses + "CheckKey99=" + Key(":Nothing") + "\r\nCheckKey100=" + Key(":Dir") +
                 "\r\nDefaultDir=D:\\Default\r\n"),
            "D:\\Default");
}

TEST_F(FindDefaultDir, ValueOfAnotherTypeIsAnError) {
  try {
    // A value of the wrong type stops the search with an exception; neither a further entry nor
    // DefaultDir is used in its place.
    Find("CheckKey=" + Key(":Number") + "\r\nDefaultDir=D:\\Default\r\n");
    FAIL() << "no error";
  } catch (const ERegistryException& e) {
    EXPECT_STREQ(e.what(), "Invalid data type for 'Number'");
  }
}

TEST_F(FindDefaultDir, EntriesAtTheProfileLimitFindNothingAndDoNoHarm) {
  // 2047 bytes after "CheckKey=": the parts are cut to 999 bytes, nothing opens.
  const std::string longPath = "HKEY_CURRENT_USER\\" + std::string(2047 - 18 - 4, 'K') + ":Dir";
  // The first entry has the overlong key path, 2025 times K between the 18 characters of the root
  // and the 4 of ":Dir"; this one has a real key and an overlong value name.
  const std::string longName = Key(":") + std::string(2047 - Key(":").size(), 'V');
  // Both long entries count as plain misses, so the search still gets to CheckKey3.
  EXPECT_EQ(Find("CheckKey=" + longPath + "\r\nCheckKey2=" + longName +
                 "\r\nCheckKey3=" + Key(":Dir") + "\r\n"),
            "C:\\From\\Reg");
}

}  // namespace
