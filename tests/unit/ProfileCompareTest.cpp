// The system's profile reader (SystemProfileString, which the 9x family uses) against the
// program's own (TProfileText, which reads interface.ini on the NT family), byte for byte,
// under code page 936: the recorded cases, which the system must still answer as recorded; every double-byte
// character of code page 936; and generated files of the bytes that matter to a profile.
#include <gtest/gtest.h>

#include <cstdint>

#include "IniFile.h"
#include "../core/ProfileCases.h"
#include "ProfileText.h"
#include "TempDir.h"
#include "TestBytes.h"

namespace {

class ProfileCompare : public testing::Test {
protected:
  // A file of its own for every text: the system keeps the files it has read in a cache.
  std::string Write(const std::string& bytes) {
    const std::string path = dir / ("p" + std::to_string(++count) + ".ini");
    WriteBytes(path, bytes);
    return path;
  }

  // The system's answer and the portable reader's answer for each lookup of a file.
  void Compare(const std::string& file, const std::vector<TProfileLookup>& lookups,
               const std::string& what) {
    const std::string path = Write(file);
    const TProfileText text(file);
    for (const TProfileLookup& l : lookups) {
      const std::string system = SystemProfileString(path, l.Section, l.Key, l.Default);
      EXPECT_EQ(HexDump(text.ReadString(l.Section, l.Key, l.Default)), HexDump(system))
          << what << ": [" << HexDump(l.Section) << "] " << HexDump(l.Key) << " default "
          << HexDump(l.Default) << " in " << HexDump(file.substr(0, 200));
    }
  }

  TempDir dir;
  int count = 0;
};

TEST_F(ProfileCompare, RecordedCasesHoldForTheSystemAndTheReader) {
  for (const TProfileCase& c : ProfileCases()) {
    const std::string path = Write(c.File);
    const TIniFile ini(path);
    for (const TProfileLookup& l : c.Lookups) {
      EXPECT_EQ(HexDump(SystemProfileString(path, l.Section, l.Key, l.Default)),
                HexDump(l.Expected))
          << c.Name << ": [" << l.Section << "] " << l.Key;
      EXPECT_EQ(HexDump(ini.ReadString(l.Section, l.Key, l.Default)), HexDump(l.Expected))
          << c.Name << ": [" << l.Section << "] " << l.Key;
    }
    Compare(c.File, c.Lookups, c.Name);
  }
}

// Every lead byte with every byte after it, as values and as names.
TEST_F(ProfileCompare, EveryDoubleByteSequence) {
  std::string file = "[S]\r\n";
  std::vector<TProfileLookup> lookups;
  for (int lead = 0x81; lead <= 0xFE; ++lead) {
    const std::string key = "K" + std::to_string(lead);
    std::string value;
    // The NUL last: it ends the value.
    for (int trail = 1; trail <= 0x100; ++trail) {
      value += static_cast<char>(lead);
      value += static_cast<char>(trail & 0xFF);
      value += '|';
    }
    file += key + "=" + value + "\r\n";
    lookups.push_back({"S", key, "", ""});
  }
  for (int trail : {0x0A, 0x0D, 0x20, 0x3D, 0x3F, 0x40, 0x5C, 0x7F, 0x80, 0xFF}) {
    const std::string name = std::string("N") + static_cast<char>(0xA1) + static_cast<char>(trail);
    file += name + "=" + std::to_string(trail) + "\r\n";
    lookups.push_back({"S", name, "d", ""});
    lookups.push_back({"S", "N?", "d", ""});
    lookups.push_back({"S", name + "\xA1", std::string("d") + static_cast<char>(0xA1), ""});
  }
  Compare(file, lookups, "double-byte sequences");
}

// Files made of the pieces a profile line is made of, in a repeatable pseudo-random order.
class TGenerator {
public:
  explicit TGenerator(uint32_t seed) : FState(seed) {}

  uint32_t Next(uint32_t range) {
    FState = FState * 1664525u + 1013904223u;
    return (FState >> 8) % range;
  }
  std::string Pick(const std::vector<std::string>& pieces, size_t count) {
    std::string out;
    for (size_t i = 0; i < count; ++i) out += pieces[Next(static_cast<uint32_t>(pieces.size()))];
    return out;
  }

private:
  uint32_t FState;
};

std::string Widen(const std::u16string& units) {
  std::string out;
  for (char16_t u : units) {
    out += static_cast<char>(u & 0xFF);
    out += static_cast<char>(u >> 8);
  }
  return out;
}

TEST_F(ProfileCompare, GeneratedFiles) {
  const std::vector<std::string> common = {
      "[", "]", "=", "\"", "'", " ", "\t", "\r", "\n", "\r\n", std::string(1, '\0'), "\x1a",
      ";", "S", "s", "K", "k", "v", "T", "\x0b", "\x1c", "[S]", "K=", "\r\n[S]\r\n"};
  const std::vector<std::string> ansi = {"\x81", "\xD6\xD0", "\xA1\xA1", "\x81\x7f", "\xFF",
                                         "\x80", "\xA3\xC1", "\xFE\x40"};
  const std::vector<std::string> utf8 = {"\xE4\xB8\xAD", "\xC3\xA9", "\xC3\x80", "\xF0\x9F\x98\x80",
                                         "\xE4\xB8",     "\xC0",     "\xE3\x80\x80", "\xC2\xA0"};
  const std::vector<std::u16string> utf16 = {u"\u4E2D", u"\u00C0", u"\u00E0", u"\u00A0",
                                             u"\u3000", u"\uFF21", std::u16string(1, 0xD83D)};
  const std::vector<std::string> sections = {"S", "s", " S ", "T", "", "[S]", "S\x81"};
  const std::vector<std::string> keys = {"K", "k", "KK", "Kv", "", "K ", ";K", "\xD6\xD0",
                                         "\xC3\xA0", "\xA8\xA4", "K\x81", "v", "\"", "K\xA1\xA1"};
  const std::vector<std::string> defaults = {"", "d", " \"d\" ", "'", "d  ", "  "};

  TGenerator gen(936);
  for (int n = 0; n < 240; ++n) {
    const int kind = n % 3;  // code page 936, UTF-8, UTF-16 little endian
    std::vector<std::string> pieces = common;
    if (kind == 0) pieces.insert(pieces.end(), ansi.begin(), ansi.end());
    if (kind == 1) pieces.insert(pieces.end(), utf8.begin(), utf8.end());
    std::string file;
    const int lines = 1 + static_cast<int>(gen.Next(8));
    for (int line = 0; line < lines; ++line) {
      // Now and then a line long enough for the limits.
      const size_t count = gen.Next(10) == 0 ? 1000 + gen.Next(400) : gen.Next(12);
      file += gen.Pick(pieces, count) + "\r\n";
    }
    if (kind == 1) file = "\xEF\xBB\xBF" + file;
    if (kind == 2) {
      std::u16string units;
      for (unsigned char c : file) units += static_cast<char16_t>(c);
      // Characters beyond code page 936's ASCII: spread over the text.
      for (int i = 0; i < 6 && !units.empty(); ++i) {
        units.insert(gen.Next(static_cast<uint32_t>(units.size())), utf16[gen.Next(7)]);
      }
      file = "\xFF\xFE" + Widen(units);
    }
    std::vector<TProfileLookup> lookups;
    for (int i = 0; i < 12; ++i) {
      lookups.push_back({gen.Pick(sections, 1), gen.Pick(keys, 1 + gen.Next(2)),
                         gen.Pick(defaults, 1), ""});
    }
    Compare(file, lookups, "generated file " + std::to_string(n));
  }
}

}  // namespace
