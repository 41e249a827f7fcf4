// Where the program's texts meet the system: the conversions between code page 936 and UTF-16
// that every wide call goes through, and the system's paths taken as texts of the program.
#include <gtest/gtest.h>

#include <windows.h>

#include "InstallEngine.h"
#include "SysText.h"
#include "TempDir.h"
#include "Wide.h"

namespace {

TEST(SysText, CodePage936HoldsOnlyItsOwnCharactersAndTakesNoNearMatch) {
  const struct {
    std::u16string wide;
    bool held;
    std::string text;  // as the program takes it ("?" for what 936 lacks)
  } cases[] = {
      {u"中文 C:\\Program Files", true, "中文 C:\\Program Files"},
      {u"é ü ·", true, "é ü ·"},                       // pinyin letters are 936's own
      {u"Программа αβ カナ", true, "Программа αβ カナ"},  // so are Cyrillic, Greek and kana
      {u"Straße", false, "Stra?e"},                      // no "ss", no "B"
      {u"ä", false, "?"},                                // no near match "a"
      {u"\U0001F600", false, "??"},                      // each half of the pair
      {u"데이터", false, "???"},
      {std::u16string(1, u'\xD800'), false, "?"},        // a lone surrogate
      {u"", true, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(Utf8Of(c.wide));
    std::string text;
    EXPECT_EQ(WideToCp936Exact(c.wide, text), c.held);
    EXPECT_EQ(text, c.text);
    EXPECT_EQ(WideToCp936(c.wide), c.text);
    if (c.held) {
      EXPECT_EQ(Cp936ToWide(c.text), c.wide);
    }
  }
  // Every byte is converted, a NUL inside the text too.
  EXPECT_EQ(Cp936ToWide(std::string("a\0中", 4)), std::u16string(u"a\0中", 3));
}

TEST(SysText, SystemPathsAreTakenWholeOrByTheirShortName) {
  TempDir dir;
  const std::u16string held = W936(dir / "中文目录");
  const std::u16string korean = W936(dir.Path()) + u"한국어 폴더";
  ASSERT_TRUE(CreateDirectoryW(WPtr(held), nullptr));
  ASSERT_TRUE(CreateDirectoryW(WPtr(korean), nullptr));

  std::string text;
  EXPECT_TRUE(SystemPathText(held, text));
  EXPECT_EQ(text, dir / "中文目录");
  // The short name leads to the same folder.
  EXPECT_TRUE(SystemPathText(korean, text));
  EXPECT_EQ(text.find('?'), std::string::npos) << text;
  EXPECT_NE(GetFileAttributesW(WPtr(W936(text))), INVALID_FILE_ATTRIBUTES) << text;
  wchar_t longName[MAX_PATH];
  ASSERT_NE(GetLongPathNameW(WPtr(W936(text)), longName, MAX_PATH), 0u);
  EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(longName)), korean);
  // A path that does not exist has no short name: "?" where 936 lacks a character.
  const std::u16string missing = W936(dir.Path()) + u"없음";
  EXPECT_FALSE(SystemPathText(missing, text));
  EXPECT_EQ(text, dir / "??");
}

// A shortcut's base folder: the user's folder, by its short name where code page 936 cannot
// hold its own, else the all-users folder of the kind, else the user's with "?" (no file).
TEST(SysText, ShortcutBaseFolderFallsBackToTheAllUsersFolder) {
  TempDir dir;
  const std::u16string korean = W936(dir.Path()) + u"바탕 화면";
  const std::u16string missing = W936(dir.Path()) + u"없는 폴더";
  const std::u16string common = W936(dir / "公共桌面");
  ASSERT_TRUE(CreateDirectoryW(WPtr(korean), nullptr));
  ASSERT_TRUE(CreateDirectoryW(WPtr(common), nullptr));

  EXPECT_EQ(ShortcutBaseFolder(common, u""), dir / "公共桌面");
  const std::string viaShortName = ShortcutBaseFolder(korean, common);
  EXPECT_EQ(viaShortName.find('?'), std::string::npos) << viaShortName;
  EXPECT_NE(viaShortName, dir / "公共桌面");
  EXPECT_EQ(ShortcutBaseFolder(missing, common), dir / "公共桌面");
  EXPECT_EQ(ShortcutBaseFolder(missing, u""), dir / "?? ??");
  EXPECT_EQ(ShortcutBaseFolder(u"", common), "");
}

}  // namespace
