/*
 * Checks how a string list is read from and written to files, byte for byte. Raw bytes are written
 * before a load or read after a save, so neither direction vouches for the other except in the
 * round trip. Failures must leave the list, or the file already there, as it was.
 */
#include <gtest/gtest.h>

#include <vector>

#include "Errors.h"
#include "StringList.h"
#include "TempDir.h"

namespace {

using Lines = std::vector<std::string>;

// CR directly followed by LF is one line end; any other CR or LF is one by itself. So "\r\r\n\n"
// reads as CR, CRLF, LF and gives three empty lines. Text after the last line end forms a line,
// but nothing after it forms none.
TEST(StringList, LoadSplitsAtEveryLineEnd) {
  const struct {
    std::string bytes;
    Lines lines;
  } cases[] = {
      {"", {}},
      {"a", {"a"}},
      {"a\r\nb\r\n", {"a", "b"}},
      {"a\r\nb", {"a", "b"}},
      {"a\rb\nc\r\nd", {"a", "b", "c", "d"}},  // mixed line ends
      {"a\n\rb", {"a", "", "b"}},              // LF CR is two line ends
      {"\r\n", {""}},
      {"a\r\n\r\n", {"a", ""}},
      {"\r\r\n\n", {"", "", ""}},
      {std::string("ab\0cd\r\nef", 9), {"ab"}},  // a NUL ends the text
      {std::string("\0abc", 4), {}},
      {"\xef\xbb\xbfx", {"\xef\xbb\xbfx"}},  // a byte-order mark is ordinary bytes
      {"  a ;b\t\r\n", {"  a ;b\t"}},          // lines are not trimmed
  };
  TempDir dir;
  for (const auto& c : cases) {
    WriteBytes(dir / "in.txt", c.bytes);
    TStringList list;
    // Loading must replace the content, not append to it; even the empty file has to clear this
    // line.
    list.Add("stale");
    list.LoadFromFile(dir / "in.txt");
    EXPECT_EQ(list.Lines, c.lines) << testing::PrintToString(c.bytes);
  }
}

TEST(StringList, SaveWritesCrLfAfterEveryLine) {
  TempDir dir;
  TStringList list;
  list.SaveToFile(dir / "empty.txt");
  EXPECT_EQ(ReadBytes(dir / "empty.txt"), "");

  // The empty line becomes a bare CRLF, and bytes above 0x7F are written unchanged.
  list.Lines = {"a", "", "\xd6\xd0\xce\xc4"};
  list.SaveToFile(dir / "out.txt");
  EXPECT_EQ(ReadBytes(dir / "out.txt"), "a\r\n\r\n\xd6\xd0\xce\xc4\r\n");

  // Replacing a longer file leaves nothing of it behind, and no temporary file remains.
  WriteBytes(dir / "long.txt", std::string(10000, 'x'));
  list.Lines = {"short"};
  list.SaveToFile(dir / "long.txt");
  EXPECT_EQ(ReadBytes(dir / "long.txt"), "short\r\n");
  WIN32_FIND_DATAA data;
  HANDLE find = FindFirstFileA((dir / "*.tmp").c_str(), &data);
  // The name is streamed only if the expectation fails, and then the search has succeeded and
  // filled data.
  EXPECT_EQ(find, INVALID_HANDLE_VALUE) << data.cFileName;
  if (find != INVALID_HANDLE_VALUE) FindClose(find);
}

TEST(StringList, RoundTripOfLargeText) {
  TempDir dir;
  TStringList list;
  // The first line has 1 << 20 = 1,048,576 characters, which a line buffer of modest fixed size
  // would cut.
  list.Lines = {std::string(1 << 20, 'q'), "tail"};
  list.SaveToFile(dir / "big.txt");
  TStringList back;
  back.LoadFromFile(dir / "big.txt");
  EXPECT_EQ(back.Lines, list.Lines);
}

TEST(StringList, LoadErrorNamesTheFullPath) {
  TempDir dir;
  // The relative name below now resolves into this folder, which the error has to spell out.
  SetCurrentDirectoryA(dir.Path().c_str());
  TStringList list;
  list.Add("kept");
  try {
    list.LoadFromFile("missing.txt");
    FAIL() << "no error";
  } catch (const EFOpenError& e) {
    const std::string expected = "Cannot open file \"" + dir.Path() + "missing.txt\". ";
    // Only the start is compared, because the reason after it is not fixed by the test.
    EXPECT_EQ(std::string(e.what()).substr(0, expected.size()), expected) << e.what();
    EXPECT_GT(std::string(e.what()).size(), expected.size()) << "no reason given";
  }
  EXPECT_EQ(list.Lines, Lines{"kept"});
  // Windows cannot remove a folder that is the process's current directory, so the process leaves
  // it before dir is destroyed.
  char temp[MAX_PATH];
  GetTempPathA(MAX_PATH, temp);
  SetCurrentDirectoryA(temp);
}

TEST(StringList, FailedSaveKeepsTheOldFile) {
  TempDir dir;
  TStringList list;
  list.Lines = {"new"};

  // Into a folder that does not exist.
  EXPECT_THROW(list.SaveToFile(dir / "no\\such\\file.txt"), EFCreateError);

  // Over a read-only file: the old content stays whole.
  WriteBytes(dir / "ro.txt", "old\r\n");
  // The folder itself stays writable, so a temporary file could be created before the replacement
  // fails; the search below looks for one.
  SetFileAttributesA((dir / "ro.txt").c_str(), FILE_ATTRIBUTE_READONLY);
  try {
    list.SaveToFile(dir / "ro.txt");
    FAIL() << "no error";
  } catch (const EFCreateError& e) {
    const std::string expected = "Cannot create file \"" + dir.Path() + "ro.txt\". ";
    EXPECT_EQ(std::string(e.what()).substr(0, expected.size()), expected) << e.what();
  }
  EXPECT_EQ(ReadBytes(dir / "ro.txt"), "old\r\n");
  WIN32_FIND_DATAA data;
  HANDLE find = FindFirstFileA((dir / "*.tmp").c_str(), &data);
  EXPECT_EQ(find, INVALID_HANDLE_VALUE) << "temporary file left behind";
  if (find != INVALID_HANDLE_VALUE) FindClose(find);
}

}  // namespace
