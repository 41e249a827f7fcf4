// The packed installer's archive as the stub reads it after the digest: the header, the
// entry table and the stream.
//
// Input: the archive's bytes (header, then the compressed stream that begins with the table).
// The bytes after the header are also walked as an uncompressed table, so that names reach
// the table's checks without going through the decoder. Every name the table walk accepts must,
// resolved the way Windows resolves a path (either slash, trailing dots and blanks dropped,
// "." and ".." taken, streams, drives and devices), stay inside the folder and be exactly the
// path created; a table that passes its check decodes into exactly the sizes it gives. The
// input, through the x86 branch filter and back in pieces of any size, is the input again.
#include <cstdlib>
#include <string>
#include <vector>

#include "FuzzText.h"
#include "PackDecode.h"
#include "PackFilter.h"
#include "PackFormat.h"

namespace {

bool IsDevice(std::u16string part) {
  const size_t dot = part.find_first_of(u". ");
  if (dot != std::u16string::npos) part.resize(dot);
  for (char16_t& c : part) {
    if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c + 32);
    if (c == 0xB9 || c == 0xB2 || c == 0xB3) c = u'1';
  }
  for (const char16_t* device : {u"con", u"prn", u"aux", u"nul", u"conin$", u"conout$", u"clock$"}) {
    if (part == device) return true;
  }
  return part.size() == 4 && (part.compare(0, 3, u"com") == 0 || part.compare(0, 3, u"lpt") == 0) &&
         part[3] >= u'1' && part[3] <= u'9';
}

// The name resolved below a folder as Windows would; false when it leaves the folder, names
// a stream, a drive or a device, or when the file created would not be the name itself.
bool StaysInside(const std::u16string& name) {
  std::vector<std::u16string> parts;
  std::u16string part;
  std::u16string resolved;
  for (size_t i = 0; i <= name.size(); ++i) {
    const char16_t c = i < name.size() ? name[i] : u'\\';
    if (c == u':' || c < 0x20) return false;
    if (c != u'\\' && c != u'/') {
      part += c;
      continue;
    }
    while (!part.empty() && (part.back() == u'.' || part.back() == u' ')) part.pop_back();
    if (part.empty()) {
      // "", "." and ".." all end empty once their dots are dropped; ".." climbs.
      return false;
    }
    if (IsDevice(part)) return false;
    parts.push_back(part);
    part.clear();
  }
  for (const std::u16string& p : parts) resolved += (resolved.empty() ? u"" : u"\\") + p;
  return !parts.empty() && resolved == name;
}

void* LimitedAlloc(size_t size) { return size <= (16u << 20) ? std::malloc(size) : nullptr; }

class TCountingSink : public IPackSink {
public:
  bool Folder(const TPackEntry&) override { return !FOpen; }
  bool BeginFile(const TPackEntry& entry) override {
    FUZZ_CHECK(!FOpen);
    FOpen = true;
    FExpected = entry.Size;
    FGot = 0;
    return true;
  }
  bool Write(const uint8_t*, size_t size) override {
    FUZZ_CHECK(FOpen);
    FGot += size;
    FUZZ_CHECK(FGot <= FExpected);
    Total += size;
    return true;
  }
  bool EndFile() override {
    FUZZ_CHECK(FOpen && FGot == FExpected);
    FOpen = false;
    return true;
  }
  uint64_t Total = 0;

private:
  bool FOpen = false;
  uint64_t FExpected = 0, FGot = 0;
};

class TBytesSource : public IPackSource {
public:
  TBytesSource(const uint8_t* data, size_t size) : FData(data), FSize(size) {}
  bool Read(uint8_t* buffer, size_t size, size_t& got) override {
    got = size < FSize - FAt ? size : FSize - FAt;
    for (size_t i = 0; i < got; ++i) buffer[i] = FData[FAt + i];
    FAt += got;
    return true;
  }

private:
  const uint8_t* FData;
  size_t FSize, FAt = 0;
};

}  // namespace

// The filter undone in pieces of the sizes the input's first byte picks gives back every byte.
void CheckFilterRoundTrip(const uint8_t* data, size_t size) {
  std::vector<uint8_t> filtered(data, data + size), back;
  X86FilterEncode(filtered.data(), filtered.size());
  static TX86Unfilter unfilter;
  const size_t piece = size > 0 ? 1 + data[0] % 7 + (data[0] & 0x80 ? TX86Unfilter::kRoom : 0) : 1;
  auto put = [&back](const uint8_t* d, size_t n) {
    back.insert(back.end(), d, d + n);
    return true;
  };
  for (size_t at = 0; at < size; at += piece) unfilter.Write(filtered.data() + at, size - at < piece ? size - at : piece, put);
  unfilter.Finish(put);
  FUZZ_CHECK(back.size() == size);
  for (size_t i = 0; i < size; ++i) FUZZ_CHECK(back[i] == data[i]);
}

void FuzzPackArchive(const uint8_t* data, size_t size) {
  CheckFilterRoundTrip(data, size);
  TPackHeader header;
  if (ParsePackHeader(data, size, header) != TPackError::None) return;
  FUZZ_CHECK(header.ArchiveSize <= size);
  FUZZ_CHECK(kPackHeaderSize + header.StreamSize + header.RestStreamSize == header.ArchiveSize);
  const uint8_t* rest = data + kPackHeaderSize;
  const uint64_t restSize = size - kPackHeaderSize;
  TPackTable walk(rest, header.TableSize < restSize ? header.TableSize : restSize, header.EntryCount);
  TPackEntry entry;
  while (walk.Next(entry)) {
    FUZZ_CHECK(entry.Name >= rest && entry.Name + 2 * entry.NameLength <= rest + restSize);
    std::u16string name;
    for (size_t i = 0; i < entry.NameLength; ++i) name += static_cast<char16_t>(entry.NameUnit(i));
    FUZZ_CHECK(StaysInside(name));
  }
  TBytesSource source(rest, static_cast<size_t>(header.StreamSize + header.RestStreamSize));
  TCountingSink sink;
  const TPackAllocator allocator = {LimitedAlloc, std::free};
  uint8_t* table = nullptr;
  const TPackError error = DecodePack(header, source, sink, allocator, &table);
  FUZZ_CHECK((error == TPackError::None) == (table != nullptr));
  if (error == TPackError::None) {
    FUZZ_CHECK(sink.Total == header.UnpackedSize);
    FUZZ_CHECK(CheckPackTable(header, table) == TPackError::None);
    TPackTable decoded(table, header.TableSize, header.EntryCount);
    while (decoded.Next(entry)) {
      std::u16string name;
      for (size_t i = 0; i < entry.NameLength; ++i) name += static_cast<char16_t>(entry.NameUnit(i));
      FUZZ_CHECK(StaysInside(name));
    }
    std::free(table);
  }
}

FUZZ_TARGET(FuzzPackArchive)
