// The archive as the packer writes it and the stub reads it, on packages laid out in
// temporary folders: every byte and name back in order, a window smaller than the data,
// damaged and truncated files refused before anything is unpacked, the certificate table's
// end respected, names that could leave the folder refused, the command line's statuses.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "Package.h"
#include "PackCli.h"
#include "PackDecode.h"
#include "PackFilter.h"
#include "PackFormat.h"
#include "PackSystem.h"
#include "PackWriter.h"
#include "StubImage.h"

namespace fs = std::filesystem;

namespace {

class TTempDir {
public:
  TTempDir() {
    char pattern[] = "/tmp/setuppack-test-XXXXXX";
    FPath = mkdtemp(pattern);
  }
  ~TTempDir() { fs::remove_all(FPath); }
  std::string operator/(const std::string& name) const { return FPath + "/" + name; }
  // Writes a file named with "/" (UTF-8) below the folder.
  void Write(const std::string& name, const std::string& bytes) const {
    const fs::path path = fs::path(FPath) / fs::u8path(name);
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
  }
  const std::string& Path() const { return FPath; }

private:
  std::string FPath;
};

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The smallest PE file the region finder accepts: headers, one section of 512 bytes, and
// a certificate table at certOffset when given.
std::string FakeStub(bool pe32Plus = false, uint32_t certOffset = 0, uint32_t certSize = 0) {
  std::string image(1024, '\0');
  uint8_t* p = reinterpret_cast<uint8_t*>(&image[0]);
  p[0] = 'M';
  p[1] = 'Z';
  PackPut32(p + 60, 64);
  p[64] = 'P';
  p[65] = 'E';
  PackPut16(p + 64 + 6, 1);                            // one section
  const uint16_t optionalSize = pe32Plus ? 240 : 224;  // sixteen directories
  PackPut16(p + 64 + 20, optionalSize);
  const size_t optional = 64 + 24;
  PackPut16(p + optional, pe32Plus ? 0x20B : 0x10B);
  const size_t directories = optional + (pe32Plus ? 112 : 96);
  PackPut32(p + directories - 4, 16);
  PackPut32(p + directories + 32, certOffset);
  PackPut32(p + directories + 36, certSize);
  const size_t section = optional + optionalSize;
  PackPut32(p + section + 16, 512);  // raw size
  PackPut32(p + section + 20, 512);  // raw pointer
  return image;
}

// A front program with version information (InternalName naming it) and room for the
// package's: FakeStub's headers with a section of 2 KiB that holds the resource directory
// at 0x100 (the section starts at address 0, file offset 512).
std::string FakeFront(const std::u16string& internalName) {
  std::string image = FakeStub();
  image.resize(512 + 2048, '\0');
  uint8_t* p = reinterpret_cast<uint8_t*>(&image[0]);
  const size_t optional = 64 + 24, directories = optional + 96, section = optional + 224;
  PackPut32(p + section + 16, 2048);
  const uint32_t rva = 0x100, room = 1200;
  PackPut32(p + directories + 16, rva);
  PackPut32(p + directories + 20, 0x58 + room);
  uint8_t* base = p + 512 + rva;
  // Type 16, name 1, language 0804, each a directory of one entry; then the data entry.
  const uint32_t entries[][2] = {{16, 0x18 | 0x80000000u}, {1, 0x30 | 0x80000000u}, {0x804, 0x48}};
  for (int i = 0; i < 3; ++i) {
    PackPut16(base + 0x18 * i + 14, 1);
    PackPut32(base + 0x18 * i + 16, entries[i][0]);
    PackPut32(base + 0x18 * i + 20, entries[i][1]);
  }
  PackPut32(base + 0x48, rva + 0x58);
  // The block: a string node "InternalName" alone, its value aligned to four bytes.
  std::string block(6, '\0');
  block += PackNameBytes(u"InternalName") + std::string(2, '\0');
  block += PackNameBytes(internalName) + std::string(2, '\0');
  PackPut32(base + 0x48 + 4, room);
  std::copy(block.begin(), block.end(), base + 0x58);
  return image;
}

class TMemorySource : public IPackSource {
public:
  TMemorySource(const std::string& bytes, uint64_t at) : FBytes(bytes), FAt(at) {}
  bool Read(uint8_t* buffer, size_t size, size_t& got) override {
    got = FAt >= FBytes.size() ? 0 : std::min<size_t>(size, FBytes.size() - FAt);
    std::copy_n(FBytes.data() + FAt, got, buffer);
    FAt += got;
    return true;
  }

private:
  const std::string& FBytes;
  uint64_t FAt;
};

// What a sink was given: "name/" for folders, "name=bytes" for files.
class TRecordingSink : public IPackSink {
public:
  bool Folder(const TPackEntry& entry) override {
    Entries.push_back(Name(entry) + "/");
    return true;
  }
  bool BeginFile(const TPackEntry& entry) override {
    Entries.push_back(Name(entry) + "=");
    return true;
  }
  bool Write(const uint8_t* data, size_t size) override {
    Entries.back().append(reinterpret_cast<const char*>(data), size);
    return true;
  }
  bool EndFile() override { return true; }
  std::vector<std::string> Entries;

private:
  static std::string Name(const TPackEntry& entry) {
    std::u16string name;
    for (size_t i = 0; i < entry.NameLength; ++i) name += static_cast<char16_t>(entry.NameUnit(i));
    return Utf16ToUtf8(name);
  }
};

// The stub's reading of a whole packed file: the region, the header, the digest, the table,
// then the stream.
TPackError Unpack(const std::string& file, TRecordingSink& sink) {
  const uint8_t* bytes = reinterpret_cast<const uint8_t*>(file.data());
  uint64_t start = 0, limit = 0;
  if (!LocatePackRegion(bytes, std::min<size_t>(file.size(), 4096), file.size(), start, limit))
    return TPackError::NotPacked;
  TPackHeader header;
  TPackError error = limit - start >= kPackHeaderSize ? ParsePackHeader(bytes + start, limit - start, header)
                                                       : TPackError::NotPacked;
  if (error != TPackError::None) return error;
  TPackDigest digest(bytes + start), restDigest;
  digest.Update(bytes + start + kPackHeaderSize, header.StreamSize);
  restDigest.Update(bytes + start + kPackHeaderSize + header.StreamSize, header.RestStreamSize);
  if (!digest.Matches(header.Digest) || !restDigest.Matches(header.RestDigest)) return TPackError::Damaged;
  TMemorySource source(file, start + kPackHeaderSize);
  const TPackAllocator allocator = {std::malloc, std::free};
  return DecodePack(header, source, sink, allocator);
}

// A package of every kind of entry: nested and empty folders, an empty file, a Chinese
// name, and a file larger than the smallest compression level's window (256 KiB), so that
// the decoder's window wraps around.
void WritePackage(const TTempDir& dir) {
  dir.Write("pkg/Setup.exe", "MZ setup");
  dir.Write("pkg/Resource/Setup.inf", "SourceDir=(SourceDir)files\r\n");
  dir.Write("pkg/files/empty.txt", "");
  fs::create_directories(fs::path(dir / "pkg/files/nothing here"));
  std::string big;
  for (int i = 0; big.size() < 700000; ++i) big += std::to_string(i * 7919 % 100003) + (i % 13 ? "," : "\n");
  dir.Write("pkg/files/\xe6\x95\xb0\xe6\x8d\xae/big.csv", big);  // 数据
}

std::string Packed(const TTempDir& dir, const std::string& stub, int level = 0,
                   const std::vector<std::u16string>& first = {}) {
  std::vector<TPackItem> items;
  std::string error;
  EXPECT_TRUE(CollectPackage(dir / "pkg", items, error)) << error;
  for (TPackItem& item : items)
    item.First = std::find(first.begin(), first.end(), item.Name) != first.end();
  TPackStats stats;
  EXPECT_TRUE(WritePackedFile(dir / "out.exe", stub, items, level, stats, error)) << error;
  return ReadAll(dir / "out.exe");
}

TEST(Pack, EveryEntryComesBackInOrderWithItsBytes) {
  for (bool pe32Plus : {false, true}) {
    TTempDir dir;
    WritePackage(dir);
    const std::string file = Packed(dir, FakeStub(pe32Plus));
    TRecordingSink sink;
    ASSERT_EQ(Unpack(file, sink), TPackError::None);
    const std::string big = ReadAll(dir / "pkg/files/\xe6\x95\xb0\xe6\x8d\xae/big.csv");
    const std::vector<std::string> expected = {
        "Resource/", "Resource\\Setup.inf=SourceDir=(SourceDir)files\r\n", "Setup.exe=MZ setup",
        "files/", "files\\empty.txt=", "files\\nothing here/", "files\\\xe6\x95\xb0\xe6\x8d\xae/",
        "files\\\xe6\x95\xb0\xe6\x8d\xae\\big.csv=" + big};
    EXPECT_EQ(sink.Entries, expected);
    // Compressed: the repetitive file takes a fraction of its size.
    EXPECT_LT(file.size(), 1024 + big.size() / 3);
  }
}

// Damage anywhere in the archive, and any cut, is found before a single entry is handed
// out; a signed file's certificate table and what follows it are no part of the archive.
TEST(Pack, DamagedOrTruncatedFilesGiveNothing) {
  TTempDir dir;
  WritePackage(dir);
  const std::string file = Packed(dir, FakeStub());
  const size_t start = 1024, size = file.size();
  struct TCase {
    const char* what;
    size_t at;
    TPackError expected;
  } cases[] = {
      {"magic", start, TPackError::NotPacked},
      {"archive size", start + 16, TPackError::Damaged},
      {"entry count", start + 32, TPackError::Damaged},
      {"unpacked size", start + 40, TPackError::Damaged},
      {"properties", start + 57, TPackError::Damaged},
      {"digest", start + 70, TPackError::Damaged},
      {"first entries", start + 96, TPackError::Damaged},
      {"rest stream size", start + 112, TPackError::Damaged},
      {"rest digest", start + 140, TPackError::Damaged},
      {"stream start", start + kPackHeaderSize + 5, TPackError::Damaged},
      {"stream middle", start + 400, TPackError::Damaged},
      {"last byte", size - 1, TPackError::Damaged},
  };
  for (const TCase& c : cases) {
    std::string damaged = file;
    damaged[c.at] = static_cast<char>(damaged[c.at] ^ 0x20);
    TRecordingSink sink;
    EXPECT_EQ(Unpack(damaged, sink), c.expected) << c.what;
    EXPECT_TRUE(sink.Entries.empty()) << c.what;
  }
  for (size_t cut : {size_t(0), size_t(100), start, start + 50, start + kPackHeaderSize + 3, size / 2, size - 1}) {
    TRecordingSink sink;
    EXPECT_NE(Unpack(file.substr(0, cut), sink), TPackError::None) << "cut at " << cut;
    EXPECT_TRUE(sink.Entries.empty()) << "cut at " << cut;
  }
  // Data appended after the archive of an unsigned file is ignored.
  TRecordingSink appended;
  EXPECT_EQ(Unpack(file + "appended", appended), TPackError::None);
  // A certificate table: the archive must end before it; one that starts inside the archive
  // cuts it short, one inside the sections is no valid file.
  const std::string archive = file.substr(start);
  const uint32_t end = static_cast<uint32_t>(size);
  TRecordingSink signedSink;
  EXPECT_EQ(Unpack(FakeStub(false, end, 16) + archive + std::string(16, 'C') + "appended", signedSink), TPackError::None);
  TRecordingSink shortSink;
  EXPECT_EQ(Unpack(FakeStub(false, end - 10, 26) + archive + std::string(16, 'C'), shortSink), TPackError::Damaged);
  TRecordingSink insideSink;
  EXPECT_EQ(Unpack(FakeStub(false, 100, 16) + archive, insideSink), TPackError::NotPacked);
}

// Archives with correct digests over wrong contents (what a faulty packer, or a forger who
// fixes the digest, would write): the table is checked whole before any entry is handed out,
// and the stream must hold exactly what the header says.
TEST(Pack, TablesAndStreamsThatDisagreeWithTheHeaderAreRefused) {
  TTempDir dir;
  dir.Write("data", "some bytes");
  auto Archive = [&](std::vector<std::pair<std::u16string, bool>> entries) {
    std::vector<TPackItem> items;
    for (const auto& e : entries) {
      TPackItem item;
      item.Name = e.first;
      item.Folder = e.second;
      item.Source = dir / "data";
      item.Size = e.second ? 0 : 10;
      items.push_back(item);
    }
    TPackStats stats;
    std::string error;
    EXPECT_TRUE(WritePackedFile(dir / "crafted.exe", FakeStub(), items, 0, stats, error)) << error;
    return ReadAll(dir / "crafted.exe");
  };
  auto Unpacked = [&](const std::string& bytes, size_t* handedOut = nullptr) {
    TRecordingSink sink;
    const TPackError error = Unpack(bytes, sink);
    if (handedOut) *handedOut = sink.Entries.size();
    return error;
  };
  const size_t start = 1024;
  // Both digests computed again over the bytes as they are, as a forger would.
  auto Redigest = [&](std::string bytes) {
    uint8_t* h = reinterpret_cast<uint8_t*>(&bytes[start]);
    const uint64_t first = PackGet64(h + 48), rest = PackGet64(h + 112);
    TPackDigest restDigest;
    restDigest.Update(h + kPackHeaderSize + first, rest);
    restDigest.Final(h + kPackRestDigestOffset);
    TPackDigest digest(h);
    digest.Update(h + kPackHeaderSize, first);
    digest.Final(h + kPackDigestOffset);
    return bytes;
  };
  EXPECT_EQ(Unpacked(Archive({{u"Setup.exe", false}, {u"a", true}, {u"a\\b", false}})), TPackError::None);
  // A name that climbs out, after a good entry: nothing at all is handed out.
  size_t handedOut = 99;
  EXPECT_EQ(Unpacked(Archive({{u"Setup.exe", false}, {u"..\\source", false}}), &handedOut), TPackError::BadName);
  EXPECT_EQ(handedOut, 0u);
  EXPECT_EQ(Unpacked(Archive({{u"Setup.exe", false}, {u"C:\\x", false}})), TPackError::BadName);
  // No Setup.exe is needed: setupfront, at the front, is Setup itself.
  EXPECT_EQ(Unpacked(Archive({{u"Resource", true}, {u"Resource\\Setup.inf", false}})), TPackError::None);
  // The header's unpacked size one more than the files': the sizes do not add up.
  std::string sizes = Archive({{u"Setup.exe", false}});
  uint8_t* h = reinterpret_cast<uint8_t*>(&sizes[start]);
  PackPut64(h + 40, PackGet64(h + 40) + 1);
  EXPECT_EQ(Unpacked(Redigest(sizes)), TPackError::Damaged);
  // Sizes whose sum with the table's wraps around: the decoder would stop after the table
  // and take the archive for whole.
  std::string huge = Archive({{u"Setup.exe", false}});
  h = reinterpret_cast<uint8_t*>(&huge[start]);
  PackPut64(h + 40, UINT64_MAX - PackGet64(h + 24) + 8);
  EXPECT_EQ(Unpacked(Redigest(huge)), TPackError::Damaged);
  // One entry more counted among the first than the first unpacked size says.
  std::string late = Archive({{u"Setup.exe", false}, {u"x", false}});
  h = reinterpret_cast<uint8_t*>(&late[start]);
  ASSERT_EQ(PackGet32(h + 96), 1u);
  EXPECT_EQ(Unpacked(late), TPackError::None);
  PackPut32(h + 96, 2);
  EXPECT_EQ(Unpacked(Redigest(late)), TPackError::Damaged) << "the first unpacked size no longer adds up";
  // Each stream cut short: the header's sizes say so, and the decoder runs out.
  for (const size_t sizeField : {size_t(48), size_t(112)}) {
    std::string cut = Archive({{u"Setup.exe", false}, {u"x", false}});
    h = reinterpret_cast<uint8_t*>(&cut[start]);
    const uint64_t streamSize = PackGet64(h + sizeField), removed = streamSize - streamSize / 2;
    const size_t streamStart = start + kPackHeaderSize + (sizeField == 48 ? 0 : PackGet64(h + 48));
    PackPut64(h + sizeField, streamSize / 2);
    PackPut64(h + 16, PackGet64(h + 16) - removed);
    cut.erase(streamStart + streamSize / 2, removed);
    EXPECT_EQ(Unpacked(Redigest(cut)), TPackError::Damaged) << "stream at " << sizeField;
  }
}

// Setup.exe, Resource\ and the texts of the first pages come first, with the folders that
// hold them, whatever their names; the rest keeps its order. The header says how many.
TEST(Pack, FirstPagesFilesComeFirst) {
  TTempDir dir;
  dir.Write("pkg/Apps/a.exe", "MZ a");
  dir.Write("pkg/Docs/license.txt", "license");
  dir.Write("pkg/Docs/manual.txt", "manual");
  dir.Write("pkg/Resource/interface.ini", "[Step1]\r\nLicenseFile=Docs\\license.txt\r\n");
  dir.Write("pkg/Resource/img/logo.bmp", "BM");
  dir.Write("pkg/Setup.exe", "MZ setup");
  dir.Write("pkg/zz.txt", "zz");
  struct TCase {
    std::vector<std::u16string> marked;
    std::vector<std::string> expected;
    uint32_t first;
  } cases[] = {
      {{},
       {"Resource/", "Resource\\img/", "Resource\\img\\logo.bmp=BM",
        "Resource\\interface.ini=[Step1]\r\nLicenseFile=Docs\\license.txt\r\n", "Setup.exe=MZ setup", "Apps/",
        "Apps\\a.exe=MZ a", "Docs/", "Docs\\license.txt=license", "Docs\\manual.txt=manual", "zz.txt=zz"},
       5},
      {{u"Docs\\license.txt"},
       {"Docs/", "Docs\\license.txt=license", "Resource/", "Resource\\img/", "Resource\\img\\logo.bmp=BM",
        "Resource\\interface.ini=[Step1]\r\nLicenseFile=Docs\\license.txt\r\n", "Setup.exe=MZ setup", "Apps/",
        "Apps\\a.exe=MZ a", "Docs\\manual.txt=manual", "zz.txt=zz"},
       7},
  };
  for (const TCase& c : cases) {
    const std::string file = Packed(dir, FakeStub(), 0, c.marked);
    EXPECT_EQ(PackGet32(reinterpret_cast<const uint8_t*>(file.data()) + 1024 + 96), c.first);
    TRecordingSink sink;
    ASSERT_EQ(Unpack(file, sink), TPackError::None);
    EXPECT_EQ(sink.Entries, c.expected);
  }
  // The packer marks the license that interface.ini names, whatever its case and slashes.
  dir.Write("pkg/Resource/interface.ini", "[Step1]\r\nLicenseFile=docs/LICENSE.txt\r\n[Step2]\r\nTipsFile=zz.txt\r\n");
  std::vector<TPackItem> items;
  std::string error;
  ASSERT_TRUE(CollectPackage(dir / "pkg", items, error)) << error;
  MarkFirstPageFiles(TPackage(dir / "pkg"), items);
  std::vector<std::string> marked;
  for (const TPackItem& item : items)
    if (item.First) marked.push_back(Utf16ToUtf8(item.Name));
  EXPECT_EQ(marked, (std::vector<std::string>{"Docs\\license.txt", "zz.txt"}));
}

// The x86 branch filter gives back every byte, whatever pieces the decoded bytes come in,
// also where E8 and E9 bytes overlap the addresses of others; it makes two calls of one
// function carry the same bytes.
TEST(Pack, X86FilterRoundTrips) {
  std::string random;
  uint32_t x = 12345;
  for (int i = 0; i < 300000; ++i) {
    x = x * 1103515245 + 12345;
    // Mostly E8, E9, 00 and FF, so that conversions overlap one another.
    static const char kBytes[] = {'\xE8', '\xE9', '\x00', '\xFF', 'a', '\x01'};
    random += kBytes[(x >> 16) % 6];
  }
  const std::string cases[] = {"", "\xE8", "\xE8\x00\x00\x00", "\xE8\x10\x00\x00\x00",
                               "\xE8\xE8\xE8\xE8\x00\x00\x00\x00\x00", "\xE9\xFF\xFF\xFF\xFF\xE8\x00\x00\x00\xFF",
                               random};
  for (const std::string& original : cases) {
    std::vector<uint8_t> filtered(original.begin(), original.end());
    X86FilterEncode(filtered.data(), filtered.size());
    for (size_t piece : {size_t(1), size_t(3), size_t(4096), TX86Unfilter::kRoom + 1}) {
      auto unfilter = std::make_unique<TX86Unfilter>();
      std::string back;
      auto put = [&back](const uint8_t* d, size_t n) {
        back.append(reinterpret_cast<const char*>(d), n);
        return true;
      };
      for (size_t at = 0; at < filtered.size(); at += piece)
        ASSERT_TRUE(unfilter->Write(filtered.data() + at, std::min(piece, filtered.size() - at), put));
      ASSERT_TRUE(unfilter->Finish(put));
      EXPECT_EQ(back, original) << original.size() << " bytes in pieces of " << piece;
    }
  }
  // Two calls of the function at offset 0x1000, from 0x10 and from 0x200.
  std::vector<uint8_t> code(0x300, 0x90);
  code[0x10] = 0xE8;
  PackPut32(&code[0x11], 0x1000 - 0x15);
  code[0x200] = 0xE8;
  PackPut32(&code[0x201], 0x1000 - 0x205);
  X86FilterEncode(code.data(), code.size());
  EXPECT_EQ(PackGet32(&code[0x11]), 0x1000u);
  EXPECT_EQ(PackGet32(&code[0x201]), 0x1000u);
}

// Programs go through the filter, marked in their entries, other files not; the file comes
// back as it was.
TEST(Pack, ProgramsAreFilteredAndComeBackWhole) {
  TTempDir dir;
  std::string program = FakeStub();
  PackPut16(reinterpret_cast<uint8_t*>(&program[0]) + 64 + 4, 0x14C);  // i386
  for (int i = 0; i < 2000; ++i) {
    std::string call = "\xE8....\x90";
    PackPut32(reinterpret_cast<uint8_t*>(&call[1]), static_cast<uint32_t>(0x4000 - (program.size() + 5)));
    program += call;
  }
  dir.Write("pkg/Setup.exe", program);
  dir.Write("pkg/Resource/Setup.inf", "");
  dir.Write("pkg/data.bin", program.substr(0, 64) + std::string("\xE8\x01\x00\x00\x00"));
  const std::string file = Packed(dir, FakeStub());
  TRecordingSink sink;
  ASSERT_EQ(Unpack(file, sink), TPackError::None);
  const std::vector<std::string> expected = {"Resource/", "Resource\\Setup.inf=", "Setup.exe=" + program,
                                             "data.bin=" + program.substr(0, 64) + "\xE8\x01\x00\x00\x00"};
  EXPECT_EQ(sink.Entries, expected);
  std::vector<uint8_t> head(program.begin(), program.begin() + 1024);
  EXPECT_TRUE(IsX86Program(head.data(), head.size()));
  PackPut16(head.data() + 64 + 4, 0x1C0);  // ARM
  EXPECT_FALSE(IsX86Program(head.data(), head.size()));
  EXPECT_FALSE(IsX86Program(reinterpret_cast<const uint8_t*>("MZ"), 2));
  // Filtered, the calls to one place compress to almost nothing.
  EXPECT_LT(file.size(), 1024 + kPackHeaderSize + 600);
}

std::string Utf16Bytes(const std::u16string& name) { return PackNameBytes(name); }

TEST(Pack, OnlyNamesThatStayInsideTheFolderAreSafe) {
  const std::u16string safe[] = {u"Setup.exe", u"Resource\\interface.ini", u"files\\数据\\a b.txt",
                                 u"a..b", u".hidden", u"cone\\x", u"nul1", u"com10", u"lpt0.txt",
                                 u"x\\CONSOLE", u"文件名"};
  const std::u16string refused[] = {u"", u"..", u".", u"a\\..\\..\\b", u"..\\x", u"\\abs", u"a\\",
                                    u"a\\\\b", u"C:\\x", u"C:x", u"\\\\server\\share\\x", u"a/b",
                                    u"../x", u"file.txt:stream", u"CON", u"con.txt", u"con.d\\x", u"x\\nul",
                                    u"aux.tar.gz", u"COM1", u"lpt9.log", u"COM\u00b9", u"conin$",
                                    u"name.", u"name ", u" name", u"a\\b.\\c", u"a*b", u"a?b",
                                    u"a<b", u"a|b", u"a\"b", u"tab\there", u"nl\nx",
                                    std::u16string(kPackMaxName + 1, u'a')};
  for (const std::u16string& name : safe) {
    const std::string bytes = Utf16Bytes(name);
    EXPECT_TRUE(IsSafePackName(reinterpret_cast<const uint8_t*>(bytes.data()), name.size())) << Utf16ToUtf8(name);
  }
  for (const std::u16string& name : refused) {
    const std::string bytes = Utf16Bytes(name);
    EXPECT_FALSE(IsSafePackName(reinterpret_cast<const uint8_t*>(bytes.data()), name.size())) << Utf16ToUtf8(name);
  }
}

// Statuses as setupcheck gives them: 2 for the command line and unreadable input, 1 when the
// check finds errors (and then nothing is written), a password never on the command line.
TEST(Pack, CommandLineStatuses) {
  TTempDir dir;
  WritePackage(dir);
  dir.Write("bad/Setup.exe", "MZ");
  dir.Write("bad/Resource/Setup.inf", "CreateFile=(ApplicationDir)x.exe\r\n");
  dir.Write("bad/Resource/interface.ini", "[Step2]\r\nDefaultDir=C:\\x\r\n");
  dir.Write("notpacked.exe", FakeStub());
  const std::string out = dir / "out.exe";
  struct TCase {
    std::vector<std::string> arguments;
    int status;
  } cases[] = {
      {{}, 2},
      {{dir / "pkg"}, 2},
      {{dir / "pkg", "-o", out, "--level", "10"}, 2},
      {{dir / "pkg", "-o", out, "--sign-pass", "secret"}, 2},
      {{dir / "pkg", "-o", out, "--sign-cert", dir / "c.pem"}, 2},
      {{dir / "pkg", "-o", out, "--sign-pass-env", "X"}, 2},
      {{dir / "pkg", "-o", out, "--bogus"}, 2},
      {{dir / "missing", "-o", out}, 2},
      {{dir / "bad", "-o", out, "--stub", dir / "notpacked.exe"}, 1},
      {{dir / "pkg", "-o", out, "--no-check", "--stub", dir / "missing.exe"}, 2},
      {{"--list", dir / "notpacked.exe"}, 1},
      {{"--list", dir / "missing.exe"}, 2},
  };
  for (const TCase& c : cases) {
    std::FILE* sink = std::tmpfile();
    std::string line;
    for (const std::string& a : c.arguments) line += " " + a;
    EXPECT_EQ(RunSetupPack(c.arguments, sink, sink), c.status) << line;
    std::fclose(sink);
    EXPECT_FALSE(fs::exists(out)) << line;
    EXPECT_FALSE(fs::exists(out + ".part")) << line;
  }
}

// setupfront is Setup itself: the package's Setup.exe stays out of its archive. setupstub
// starts the package's Setup.exe: it is packed among the first entries, and a package
// without one is refused. Either way the front gets the package's version information.
TEST(Pack, SetupExeIsPackedOnlyForTheStub) {
  TTempDir dir;
  WritePackage(dir);
  dir.Write("nosetup/Resource/Setup.inf", "");
  struct TCase {
    const char16_t* front;
    const char* package;
    int status;
    bool packsSetup;
  } cases[] = {
      {u"setupfront", "pkg", 0, false},
      {u"setupfront", "nosetup", 0, false},
      {u"setupstub", "pkg", 0, true},
      {u"setupstub", "nosetup", 2, false},
  };
  for (const TCase& c : cases) {
    const std::string what = Utf16ToUtf8(c.front) + " " + c.package;
    dir.Write("front.exe", FakeFront(c.front));
    const std::string out = dir / "out.exe";
    fs::remove(out);
    std::FILE* sink = std::tmpfile();
    const int status = RunSetupPack({dir / c.package, "-o", out, "--no-check", "--stub", dir / "front.exe"}, sink, sink);
    std::rewind(sink);
    char said[512] = {};
    said[std::fread(said, 1, sizeof said - 1, sink)] = 0;
    std::fclose(sink);
    EXPECT_EQ(status, c.status) << what << ": " << said;
    if (c.status != 0) {
      EXPECT_FALSE(fs::exists(out)) << what;
      continue;
    }
    const std::string file = ReadAll(out);
    TRecordingSink entries;
    ASSERT_EQ(Unpack(file, entries), TPackError::None) << what;
    const bool packed = std::find(entries.Entries.begin(), entries.Entries.end(), "Setup.exe=MZ setup") !=
                        entries.Entries.end();
    EXPECT_EQ(packed, c.packsSetup) << what;
    EXPECT_EQ(StubStartsSetup(file), false) << what << ": the package's version information replaced the front's";
    EXPECT_NE(file.find(PackNameBytes(u"OriginalFilename")), std::string::npos) << what;
  }
  EXPECT_FALSE(StubStartsSetup(FakeStub()));
}

// The version information the packer writes for the package: the fixed numbers and the
// texts, as the system reads them (key, value, in UTF-16).
TEST(Pack, VersionResourceHoldsThePackagesTexts) {
  TPackVersion version;
  version.ProductName = u"演示程序";
  version.ProductVersion = u"1.2.3";
  version.FileVersion = u"1.2.3.4";
  version.CompanyName = u"Tavrick";
  const std::string block = BuildVersionResource(version);
  const uint8_t* p = reinterpret_cast<const uint8_t*>(block.data());
  EXPECT_EQ(PackGet16(p), block.size());
  EXPECT_EQ(PackGet16(p + 2), 52);  // the fixed part
  const size_t fixed = block.find(std::string("\xBD\x04\xEF\xFE", 4));
  ASSERT_NE(fixed, std::string::npos);
  EXPECT_EQ(PackGet32(p + fixed + 8), 0x00010002u);   // file version 1.2
  EXPECT_EQ(PackGet32(p + fixed + 12), 0x00030004u);  //              .3.4
  EXPECT_EQ(PackGet32(p + fixed + 16), 0x00010002u);  // product version 1.2
  EXPECT_EQ(PackGet32(p + fixed + 20), 0x00030000u);  //                 .3.0
  EXPECT_NE(block.find(PackNameBytes(u"ProductName") + std::string(2, '\0') + std::string(2, '\0') +
                       PackNameBytes(u"演示程序")),
            std::string::npos);
  EXPECT_EQ(block.find(PackNameBytes(u"LegalCopyright")), std::string::npos) << "empty texts are left out";
  uint16_t numbers[4];
  for (const char16_t* bad : {u"", u"1.x", u"1.2.3.4.5", u"70000", u"1..2", u"v1"})
    EXPECT_FALSE(ParseVersionNumbers(bad, numbers)) << Utf16ToUtf8(bad);
}

}  // namespace
