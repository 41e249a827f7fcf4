#include <gtest/gtest.h>

#include "Text.h"

namespace {

// "乗" in code page 936 is 0x81 0x5C: its second byte is a backslash.
const std::string kTrail5C = "\x81\x5C";

struct SplitCase {
  std::string text, sep, left, right;
  bool found;
};

TEST(SplitAt, Table) {
  const SplitCase cases[] = {
      {"a=b=c", "=", "a", "b=c", true},
      {"=x", "=", "", "x", true},
      {"x=", "=", "x", "", true},
      {"abc", "=", "abc", "", false},
      {"a=b=c", "", "a", "b=c", true},  // empty separator means "="
      {" a = b ", "=", " a ", " b ", true},
      {"", "=", "", "", false},
      {"=", "=", "", "", true},
      {"k1<>v1<>v2", "<>", "k1", "v1<>v2", true},  // Right starts behind the whole separator
      {"HKEY_CURRENT_USER\\Soft\\Demo", "\\", "HKEY_CURRENT_USER", "Soft\\Demo", true},
      // A "\" that is the second byte of a double-byte character is no separator.
      {"A" + kTrail5C + "B\\C", "\\", "A" + kTrail5C + "B", "C", true},
      {kTrail5C, "\\", kTrail5C, "", false},
  };
  for (const auto& c : cases) {
    std::string left = "old", right = "old";
    EXPECT_EQ(SplitAt(c.text, left, right, c.sep), c.found) << c.text;
    EXPECT_EQ(left, c.left) << c.text;
    EXPECT_EQ(right, c.right) << c.text;
  }
}

TEST(SplitAt, SameVariableAsTextAndOutput) {
  std::string name, value = "key=val=ue";
  EXPECT_TRUE(SplitAt(value, name, value, "="));
  EXPECT_EQ(name, "key");
  EXPECT_EQ(value, "val=ue");

  value = "no separator";
  EXPECT_FALSE(SplitAt(value, name, value, ","));
  EXPECT_EQ(name, "no separator");
  EXPECT_EQ(value, "");

  value = "left,right";
  EXPECT_TRUE(SplitAt(value, value, name, ","));
  EXPECT_EQ(value, "left");
  EXPECT_EQ(name, "right");
}

TEST(Backslash, AddAndRemove) {
  const struct {
    std::string in, added, removed;
  } cases[] = {
      {"  C:\\Program Files  ", "C:\\Program Files\\", "C:\\Program Files"},
      {"C:\\Data\\", "C:\\Data\\", "C:\\Data"},
      {"C:\\", "C:\\", "C:"},
      {"C:\\Data\\\\", "C:\\Data\\\\", "C:\\Data\\"},  // only one backslash is removed
      {"\\", "\\", ""},
      {"", "\\", ""},
      {" \t\r\n ", "\\", ""},
      {"\x01" "D:\\x\x1f", "D:\\x\\", "D:\\x"},  // control bytes count as blanks
      // A text ending in a double-byte character whose second byte is 0x5C.
      {"C:\\" + kTrail5C, "C:\\" + kTrail5C + "\\", "C:\\" + kTrail5C},
      {"C:\\" + kTrail5C + "\\", "C:\\" + kTrail5C + "\\", "C:\\" + kTrail5C},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(AddBackslash(c.in), c.added) << c.in;
    EXPECT_EQ(RemoveBackslash(c.in), c.removed) << c.in;
  }
}

TEST(Trim, OnlyEndsLoseBytesUpTo32) {
  EXPECT_EQ(Trim("  a b  "), "a b");
  EXPECT_EQ(Trim("\x20\x1f\x01x\x7f\x20"), "x\x7f");
  EXPECT_EQ(Trim("\xa1\xa1x"), "\xa1\xa1x");  // bytes above 127 stay
  EXPECT_EQ(Trim(std::string("\0a\0", 3)), "a");
}

TEST(DoubleByte, LoneLeadByteAtEndIsOneCharacter) {
  const std::string text = "ab\\\x81";
  EXPECT_EQ(CharLength(text, 3), 1u);
  EXPECT_EQ(AddBackslash(text), text + "\\");
  EXPECT_EQ(FindText(text, "\\"), 2u);
  EXPECT_EQ(ReplaceAll("x\x81", "\x81", "y"), "xy");
}

TEST(DoubleByte, ReplaceAllSkipsMatchesInsideCharacters) {
  // "\\(" would match inside the character: its 0x5C is a second byte.
  EXPECT_EQ(ReplaceAll(kTrail5C + "\\(", "\\(", "#"), kTrail5C + "#");
  EXPECT_EQ(ReplaceAll("\\(" + kTrail5C + "(", "\\(", "#"), "#" + kTrail5C + "(");
  // The inserted text is not searched again.
  EXPECT_EQ(ReplaceAll("aXa", "a", "aa"), "aaXaa");
}

TEST(DoubleByte, ReplaceAllIgnoreCaseFoldsOnlySingleByteLetters) {
  // "\x81\x61" and "\x81\x41" are characters whose second byte is "a" and "A".
  const struct {
    std::string text, what, with, out;
  } cases[] = {
      {"(APPLICATIONDIR)x(applicationdir)", "(ApplicationDir)", "C:\\", "C:\\xC:\\"},
      {"(aPpLiCaTiOnDiR)", "(ApplicationDir)", "", ""},
      {"(ApplicationDi)", "(ApplicationDir)", "#", "(ApplicationDi)"},
      {"\x81\x61" "A\x81\x41", "a", "#", "\x81\x61#\x81\x41"},
      {"\x81\x61\x81\x41", "\x81\x61", "#", "#\x81\x41"},  // double bytes match exactly
      {"aXa", "A", "aa", "aaXaa"},                             // not searched again
      {"x\x81", "\x81", "y", "xy"},                             // lone lead byte at the end
      {"text", "", "#", "text"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ReplaceAllIgnoreCase(c.text, c.what, c.with), c.out) << c.text;
  }
}

TEST(Hex, ToInt) {
  const struct {
    std::string text;
    int32_t value;
  } cases[] = {
      {"", 0},
      {"0000000a", 10},
      {"A", 10},
      {"a", 10},
      {"7fffffff", 0x7fffffff},
      {"ffffffff", -1},
      {"FFFFFFFF", -1},
      {"80000000", INT32_MIN},
      {"123", 0x123},
      // More than eight digits: only the last eight count.
      {"123456789", 0x23456789},
      {"ffffffff0", -16},
      // Characters that are not hex digits are passed over, blanks too.
      {" 1a ", 0x1a},
      {"0x1A", 0x1a},
      {"g", 0},
      {"-1", 1},
      {"1 2", 0x12},
      {"\xd6\xd0" "1", 1},  // a double-byte character holds no digit
  };
  for (const auto& c : cases) EXPECT_EQ(HexToInt(c.text), c.value) << '"' << c.text << '"';
}

TEST(Hex, ToByteTakesTheFirstTwoCharacters) {
  const struct {
    std::string text;
    int value;
  } cases[] = {
      {"41", 0x41},
      {"fF", 0xff},
      {"123", 0x12},
      {"4", 0},
      {"", 0},
      {"00", 0},
      {" 4", 0x04},
      {"4 ", 0x04},
      {"zz", 0},
      {"x41", 0x04},
  };
  for (const auto& c : cases) EXPECT_EQ(HexToByte(c.text), c.value) << '"' << c.text << '"';
}

}  // namespace
