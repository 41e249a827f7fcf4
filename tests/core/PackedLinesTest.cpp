// The packed lists against plain ones: the same lines read back in every way they are read,
// across the groups of 16 that are stored whole, across blocks, with lines longer than a block;
// and the install record's packed values against a plain list noted the same way.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "InstallRecord.h"
#include "PackedLines.h"
#include "ScriptParser.h"
#include "UninstPlan.h"

namespace {

using Lines = std::vector<std::string>;

// Lines that share prefixes of every length with the line before, are prefixes of it or
// extend it, are empty, hold NUL and high bytes, or are larger than a block.
Lines MixedLines(size_t count) {
  Lines lines;
  uint32_t seed = 12345;
  auto next = [&seed]() {
    seed = seed * 1103515245u + 12345u;
    return seed >> 16;
  };
  std::string line = "AddRegValue=(HKEY_CURRENT_USER\\Software\\Tav)v";
  for (size_t i = 0; i < count; ++i) {
    switch (next() % 6) {
      case 0: line.resize(next() % (line.size() + 1)); break;
      case 1: line += std::to_string(i); break;
      case 2: line = std::string("\x9C\x5C\0\xFF", 4) + line; break;
      case 3: line.clear(); break;
      case 4: if (!line.empty()) line[next() % line.size()] ^= 1; break;
      default: line = "CreateFile=C:\\App\\" + std::to_string(next()); break;
    }
    lines.push_back(i == count / 2 ? std::string(TByteBlocks::kBlockSize + 7, 'x') + line : line);
  }
  return lines;
}

TEST(PackedLines, ReadBackAsStored) {
  for (const size_t count : {0u, 1u, 15u, 16u, 17u, 33u, 5000u}) {
    const Lines lines = MixedLines(count);
    const TPackedLines packed(lines);
    ASSERT_EQ(packed.size(), count);
    EXPECT_EQ(packed.empty(), count == 0);
    EXPECT_EQ(Lines(packed.begin(), packed.end()), lines) << count;
    for (size_t i = 0; i < count; ++i) ASSERT_EQ(packed[i], lines[i]) << count << " " << i;
    Lines backwards;
    packed.ForEachBackwards([&](const std::string& line) { backwards.push_back(line); });
    EXPECT_EQ(backwards, Lines(lines.rbegin(), lines.rend())) << count;
    EXPECT_TRUE(packed == lines);
    EXPECT_TRUE(packed == TPackedLines(packed));
  }
}

TEST(PackedLines, ComparesByEveryLine) {
  const TPackedLines packed{"CreateDir=C:\\A", "CreateDir=C:\\A\\B", "CreateDir=C:\\A"};
  EXPECT_EQ(packed, (Lines{"CreateDir=C:\\A", "CreateDir=C:\\A\\B", "CreateDir=C:\\A"}));
  EXPECT_NE(packed, (Lines{"CreateDir=C:\\A", "CreateDir=C:\\A\\B", "CreateDir=C:\\a"}));
  EXPECT_NE(packed, (Lines{"CreateDir=C:\\A", "CreateDir=C:\\A\\B"}));
  EXPECT_NE(packed, (TPackedLines{"CreateDir=C:\\A", "CreateDir=C:\\A\\B", "CreateDir=C:\\A", ""}));

  // Cleared, the list starts anew.
  TPackedLines list = packed;
  list.clear();
  EXPECT_TRUE(list.empty());
  list.push_back("CreateDir=C:\\B");
  EXPECT_EQ(list, Lines{"CreateDir=C:\\B"});
}

// The log's bytes from the packed entries are those of the list of strings.
TEST(PackedLines, UninstLogTextAsFromAStringList) {
  for (const size_t count : {0u, 3u, 40u, 2000u}) {
    TStringList entries;
    entries.Lines = MixedLines(count);
    EXPECT_EQ(UninstLogText(TPackedLines(entries.Lines)), UninstLogLines(entries).Text()) << count;
  }
}

// The first value of a place in a plain list, or null: a place is the root name as it is, the
// key path (in its normal form) and the name without regard to ASCII case.
const TRecordedValue* FindPlainly(const std::vector<TRecordedValue>& values,
                                  const std::string& root, const std::string& keyPath,
                                  const std::string& name) {
  const std::string path = NormalizeKeyPath(keyPath);
  for (const TRecordedValue& v : values) {
    if (v.RootName == root && SameFileName(v.KeyPath, path) && SameFileName(v.Name, name)) return &v;
  }
  return nullptr;
}

// NoteValue as a plain list does it: the first note of a place is kept, the key path in its
// normal form.
void NotePlainly(std::vector<TRecordedValue>& values, const TRecordedValue& value) {
  if (FindPlainly(values, value.RootName, value.KeyPath, value.Name) != nullptr) return;
  values.push_back(value);
  values.back().KeyPath = NormalizeKeyPath(value.KeyPath);
}

void ExpectSame(const TRecordedValue& a, const TRecordedValue& b, size_t i) {
  EXPECT_EQ(a.RootName, b.RootName) << i;
  EXPECT_EQ(a.KeyPath, b.KeyPath) << i;
  EXPECT_EQ(a.Name, b.Name) << i;
  EXPECT_EQ(a.Existed, b.Existed) << i;
  EXPECT_EQ(a.Type, b.Type) << i;
  EXPECT_EQ(a.Data, b.Data) << i;
}

TEST(PackedLines, RecordedValuesAsAPlainList) {
  const std::pair<const char*, const char*> keys[] = {
      {"HKEY_CURRENT_USER", "Software\\Tav"},   {"HKEY_CURRENT_USER", "software\\TAV\\"},
      {"HKEY_LOCAL_MACHINE", "Software\\Tav"},  {"HKEY_CURRENT_USER", "Software\\\\Tav\\Sub"},
      {"HKEY_CURRENT_USER", "Software\\\x9C\x5C"}, {"HKEY_CURRENT_USER", "Software\\\x9C\x7C"}};
  const char* const names[] = {"", "v", "V", "name1", "x,y", "\x9C\x5C"};
  TInstallRecord record;
  std::vector<TRecordedValue> plain;
  uint32_t seed = 777;
  auto next = [&seed]() {
    seed = seed * 1103515245u + 12345u;
    return seed >> 16;
  };
  for (int n = 0; n < 4000; ++n) {
    // Runs of values under one key, as scripts write them, and jumps between keys.
    const auto& key = keys[n % 7 == 0 ? next() % 6 : (n / 50) % 6];
    TRecordedValue v{key.first, key.second, names[next() % 6], next() % 3 == 0,
                     next() % 4 == 0 ? 0u : next() * 65536u + next(), ""};
    // As the engine notes them, a value that did not exist has no data (its type is kept).
    if (v.Existed) v.Data = std::to_string(next());
    if (n % 5 == 0) v.Name += std::to_string(n);
    if (n == 1234) v = {key.first, key.second, "big", true, 3, std::string(TByteBlocks::kBlockSize * 2, '\0')};
    record.NoteValue(v);
    NotePlainly(plain, v);
  }
  ASSERT_EQ(record.Values.size(), plain.size());
  size_t i = 0;
  for (const TRecordedValue& v : record.Values) {
    ExpectSame(v, plain[i], i);
    ++i;
  }
  for (const auto& key : keys) {
    for (const char* name : names) {
      for (const std::string path : {key.second, "SOFTWARE\\tav", "Software\\Tav\\\\Sub"}) {
        const std::optional<TRecordedValue> found = record.FindValue(key.first, path, name);
        const TRecordedValue* expected = FindPlainly(plain, key.first, path, name);
        ASSERT_EQ(found.has_value(), expected != nullptr) << path << " " << name;
        if (found) ExpectSame(*found, *expected, 0);
      }
    }
  }
  // Written and read back, the record holds the same values, the type of a value that did
  // not exist left out.
  record.LogDigest = DigestText("");
  TInstallRecord back;
  ASSERT_TRUE(ParseInstallRecord(FormatInstallRecord(record), back));
  ASSERT_EQ(back.Values.size(), plain.size());
  for (size_t k = 0; k < plain.size(); ++k) {
    TRecordedValue expected = plain[k];
    if (!expected.Existed) expected.Type = 0;
    ExpectSame(back.Values[k], expected, k);
  }
}

}  // namespace
