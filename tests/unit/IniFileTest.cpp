/*
 * Checks the reading of interface.ini at two levels: single values through TIniFile, and the
 * numbered key lists that TInstallEngine::ReadIniList builds. The fixture's reader is bound to a
 * path in a temporary folder before the file exists; each test then writes the text it needs
 * there. The list tests give the engine a reader of its own, or none at all.
 */
#include <gtest/gtest.h>

#include "IniFile.h"
#include "InstallEngine.h"
#include "RecordingUi.h"
#include "TempDir.h"

namespace {

class IniFile : public testing::Test {
protected:
  void Write(const std::string& text) { WriteBytes(path, text); }
  // The order of these three members matters: they are initialized from top to bottom, and each
  // needs the one before it.
  TempDir dir;
  std::string path = dir / "interface.ini";
  TIniFile ini{path};
};

TEST_F(IniFile, MissingFileSectionOrKeyReadsTheDefaultAndNamesIgnoreCase) {
  // The file does not exist yet. The same reader must find the text written next, so an early miss
  // may not stick.
  EXPECT_EQ(ini.ReadString("Info", "Caption", ""), "");
  Write("[Info]\r\nCaption=演示 1.0\r\nEmpty=\r\n");
  EXPECT_EQ(ini.ReadString("info", "CAPTION", ""), "演示 1.0");
  // A key present without a value gives the empty string; the default is for a key that is
  // missing.
  EXPECT_EQ(ini.ReadString("Info", "Empty", "x"), "");
  EXPECT_EQ(ini.ReadString("Info", "Missing", "x"), "x");
  EXPECT_EQ(ini.ReadString("Step1", "Caption", ""), "");
  EXPECT_EQ(TIniFile(dir / "none.ini").ReadString("Info", "Caption", ""), "");
}

TEST_F(IniFile, ValuesAreCutAtThePlatformsLimitOf2047Bytes) {
  const std::string exact(2047, 'a');
  const std::string longer = std::string(2047, 'b') + std::string(1000, 'c');
  Write("[S]\r\nExact=" + exact + "\r\nLonger=" + longer + "\r\nAfter=ok\r\n");
  EXPECT_EQ(ini.ReadString("S", "Exact", ""), exact);
  EXPECT_EQ(ini.ReadString("S", "Longer", ""), std::string(2047, 'b'));
  EXPECT_EQ(ini.ReadString("S", "After", ""), "ok");

  // A double-byte character across the limit: the text read is a prefix of the value,
  // without the NUL or any byte the system did not write.
  const std::string split = std::string(2046, 'a') + "中";
  Write("[Prepare]\r\nStopService=" + split + "\r\n");
  const std::string read = ini.ReadString("Prepare", "StopService", "");
  EXPECT_EQ(read.find('\0'), std::string::npos);
  // The value has 2046 + 2 = 2048 bytes, one over the limit. Both 2046 bytes, without the
  // character, and 2047, with its first half, pass.
  EXPECT_GE(read.size(), 2046u);
  EXPECT_EQ(split.compare(0, read.size(), read), 0);
}

// The numbered key family: Key, Key2 ... Key99, trimmed, up to the first missing or empty.
TEST_F(IniFile, ReadIniListFollowsTheNumberedKeyRule) {
  struct Case {
    const char* name;
    std::string body;
    std::vector<std::string> expected;
  };
  std::string hundred;
  for (int n = 1; n <= 100; ++n) {
    hundred += (n == 1 ? std::string("Execute") : "Execute" + std::to_string(n)) + "=e" +
               std::to_string(n) + "\r\n";
  }
  std::vector<std::string> first99;
  for (int n = 1; n <= 99; ++n) first99.push_back("e" + std::to_string(n));
  const Case cases[] = {
      {"gap ends the family", "Execute=a\r\nExecute3=c\r\n", {"a"}},
      {"Key1 is never read", "Execute1=a\r\nExecute2=b\r\n", {}},
      {"values are trimmed", "Execute=  a b \t\r\nExecute2=b\r\n", {"a b", "b"}},
      {"blank value ends it", "Execute=a\r\nExecute2=\"  \"\r\nExecute3=c\r\n", {"a"}},
      {"empty value ends it", "Execute=a\r\nExecute2=\r\nExecute3=c\r\n", {"a"}},
      {"at most 99, never Key100", hundred, first99},
      {"names ignore case", "EXECUTE=a\r\nexecute2=b\r\n", {"a", "b"}},
  };
  TRecordingUi ui;
  TInstallEngine engine{ui};
  // The engine owns this reader. It stays bound to the path while the loop rewrites the file for
  // each case.
  engine.FIni.reset(new TIniFile(path));
  for (const Case& c : cases) {
    Write("[Finally]\r\n" + c.body);
    TStringList list;
    // No expected list holds this entry, so it shows that the list is emptied before it is filled.
    list.Add("old entry");
    engine.ReadIniList(list, IniKey::Execute);
    EXPECT_EQ(list.Lines, c.expected) << c.name;
  }
}

TEST(IniFileAbsent, ReadIniListWithoutReaderGivesAnEmptyList) {
  TRecordingUi ui;
  TInstallEngine engine{ui};
  TStringList list;
  list.Add("old entry");
  engine.ReadIniList(list, IniKey::StopService);
  EXPECT_EQ(list.Count(), 0u);
}

}  // namespace
