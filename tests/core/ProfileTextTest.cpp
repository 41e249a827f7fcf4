#include <gtest/gtest.h>

#include "ProfileCases.h"
#include "ProfileText.h"
#include "TestBytes.h"

namespace {

// Every answer of the system recorded in ProfileCases.h, byte for byte.
TEST(ProfileText, ReadsAsTheSystemDoes) {
  for (const TProfileCase& c : ProfileCases()) {
    const TProfileText profile(c.File);
    for (const TProfileLookup& l : c.Lookups) {
      EXPECT_EQ(HexDump(profile.ReadString(l.Section, l.Key, l.Default)), HexDump(l.Expected))
          << c.Name << ": [" << l.Section << "] " << l.Key;
    }
  }
}

TEST(ProfileText, TellsTheEncodingByTheByteOrderMark) {
  const struct {
    std::string file;
    TProfileEncoding encoding;
  } cases[] = {
      {"[S]\r\n", TProfileEncoding::Ansi},
      {"", TProfileEncoding::Ansi},
      {"\xEF\xBB", TProfileEncoding::Ansi},
      {"\xEF\xBB\xBF", TProfileEncoding::Utf8},
      {"\xFF\xFE", TProfileEncoding::Utf16LE},
      {"\xFE\xFF", TProfileEncoding::Utf16BE},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(TProfileText(c.file).Encoding(), c.encoding) << HexDump(c.file);
  }
}

// The sections and keys with their lines: every kind of line end counts as one line, blank
// lines count, and names are code page 936 up to their first NUL in every encoding.
TEST(ProfileText, PlacesItsSectionsAndKeysByLine) {
  auto describe = [](const TProfileText& profile) {
    std::string out;
    for (const auto& s : profile.Places()) {
      out += "[" + s.Name + "]" + std::to_string(s.Line);
      for (const auto& k : s.Keys) out += " " + k.Name + ":" + std::to_string(k.Line);
      out += ";";
    }
    return out;
  };
  const struct {
    std::string file;
    const char* places;
  } cases[] = {
      {"", "[]0;"},
      {Bytes("Top=1\r\n\r\n[A]\rK=1\n\n\r\n\rL\r\n [ B ] x\r\n;c=2\r\nM\0x=3"),
       "[]0 Top:1;[A]3 K:4 L:8;[B]9 ;c:10 M:11;"},
      {"\n\r[S]\r\r\n\xD6\xD0=1", "[]0;[S]3 \xD6\xD0:5;"},
      {"\xEF\xBB\xBF[S]\r\n\xE4\xB8\xAD=1", "[]0;[S]1 \xD6\xD0:2;"},
      {Bytes("\xFF\xFE[\0S\0]\0\r\0\n\0\r\0-N=\0"), "[]0;[S]1 \xD6\xD0:3;"},
  };
  for (const auto& c : cases) EXPECT_EQ(describe(TProfileText(c.file)), c.places) << HexDump(c.file);
}

}  // namespace
