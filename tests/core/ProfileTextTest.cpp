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

}  // namespace
