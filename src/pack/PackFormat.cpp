/*
 * Reads, writes and checks the archive's header and entry table, and finds the region of a PE file
 * where the archive may lie. The size of that region bounds what ParsePackHeader accepts, and the
 * header's numbers in turn bound what CheckPackTable accepts from the decoded table. Entries are
 * read in one place, TPackTable::Next, which also puts each name through IsSafePackName, so an
 * entry it returns has passed those checks. Numbers are assembled byte by byte with the
 * little-endian helpers, so the buffers need no alignment.
 */
#include "PackFormat.h"

namespace {

const uint8_t kMagic[8] = {'T', 'V', 'K', 'P', 'A', 'C', 'K', 0x1A};

// Collects the differences of all n bytes and looks at the result once, without stopping at the
// first difference.
bool SameBytes(const uint8_t* a, const uint8_t* b, size_t n) {
  uint8_t diff = 0;
  for (size_t i = 0; i < n; ++i) diff = static_cast<uint8_t>(diff | (a[i] ^ b[i]));
  return diff == 0;
}

uint16_t LowerAscii(uint16_t c) { return (c >= 'A' && c <= 'Z') ? static_cast<uint16_t>(c + 32) : c; }

// A part of a name that Windows takes for a device whatever folder it is in: the reserved
// names, alone or followed by an extension or blanks (Windows 11 still maps "NUL.txt").
bool IsDeviceName(const uint8_t* name, size_t begin, size_t end) {
  // begin and end count UTF-16 units, not bytes. The stem ends at the first dot or blank, so
  // "nul.tar.gz" is tested as "nul".
  size_t stem = begin;
  while (stem < end) {
    const uint16_t c = PackGet16(name + 2 * stem);
    if (c == '.' || c == ' ') break;
    ++stem;
  }
  const size_t length = stem - begin;
  // At most seven of the eight characters are filled, so the text always ends in a zero, which the
  // comparison below needs.
  char text[8] = {};
  if (length < 3 || length > 7) return false;
  for (size_t i = 0; i < length; ++i) {
    uint16_t c = LowerAscii(PackGet16(name + 2 * (begin + i)));
    // The superscript digits one to three count as digits in COM and LPT names.
    if (i == 3 && (c == 0xB9 || c == 0xB2 || c == 0xB3)) c = '1';
    // Has to follow the mapping of the superscript digits, which are above 0x7F themselves.
    if (c > 0x7F) return false;
    text[i] = static_cast<char>(c);
  }
  static const char* const kNames[] = {"con", "prn", "aux", "nul", "conin$", "conout$", "clock$"};
  for (const char* device : kNames) {
    size_t i = 0;
    while (device[i] && device[i] == text[i]) ++i;
    // Both must end here: for "conx" the loop stops after "con" with an x left over, which is no
    // match.
    if (device[i] == 0 && text[i] == 0) return true;
  }
  if (length == 4 && text[3] >= '1' && text[3] <= '9') {
    const bool com = text[0] == 'c' && text[1] == 'o' && text[2] == 'm';
    const bool lpt = text[0] == 'l' && text[1] == 'p' && text[2] == 't';
    return com || lpt;
  }
  return false;
}

}  // namespace

TPackError ParsePackHeader(const uint8_t* bytes, uint64_t available, TPackHeader& header) {
  // The length is tested before any byte is read, and it covers every offset used below. Without
  // the magic there is no archive; anything wrong after it counts as damage.
  if (available < kPackHeaderSize || !SameBytes(bytes, kMagic, sizeof kMagic)) return TPackError::NotPacked;
  if (PackGet32(bytes + 8) != kPackVersion || PackGet32(bytes + 12) != kPackHeaderSize ||
      PackGet32(bytes + 36) != 0 || bytes[61] != 0 || bytes[62] != 0 || bytes[63] != 0 ||
      PackGet32(bytes + 100) != 0 || bytes[125] != 0 || bytes[126] != 0 || bytes[127] != 0)
    return TPackError::Damaged;
  // The fields are filled before they are checked, so the header may be used only when None is
  // returned.
  header.ArchiveSize = PackGet64(bytes + 16);
  header.TableSize = PackGet64(bytes + 24);
  header.EntryCount = PackGet32(bytes + 32);
  header.UnpackedSize = PackGet64(bytes + 40);
  header.StreamSize = PackGet64(bytes + 48);
  for (int i = 0; i < 5; ++i) header.Props[i] = bytes[56 + i];
  for (int i = 0; i < 32; ++i) header.Digest[i] = bytes[kPackDigestOffset + i];
  header.FirstEntries = PackGet32(bytes + 96);
  header.FirstUnpacked = PackGet64(bytes + 104);
  header.RestStreamSize = PackGet64(bytes + 112);
  for (int i = 0; i < 5; ++i) header.RestProps[i] = bytes[120 + i];
  for (int i = 0; i < 32; ++i) header.RestDigest[i] = bytes[kPackRestDigestOffset + i];
  // Each size on its own first, so that their sums (the table's and the files' bytes, the
  // decoder's total) cannot wrap around. The rest stream is there exactly when bytes are
  // left for it.
  if (header.ArchiveSize > available || header.TableSize > kPackMaxTable ||
      header.UnpackedSize > UINT64_MAX - header.TableSize ||
      header.EntryCount == 0 || header.EntryCount > kPackMaxEntries ||
      header.TableSize < uint64_t(header.EntryCount) * kPackEntryFixedSize ||
      header.StreamSize > header.ArchiveSize || header.RestStreamSize > header.ArchiveSize ||
      header.ArchiveSize != kPackHeaderSize + header.StreamSize + header.RestStreamSize ||
      header.FirstEntries == 0 || header.FirstEntries > header.EntryCount ||
      header.FirstUnpacked > header.UnpackedSize ||
      (header.RestStreamSize == 0) != (header.FirstUnpacked == header.UnpackedSize) ||
      PackDictionarySize(header.Props) == 0 || PackDictionarySize(header.RestProps) == 0)
    return TPackError::Damaged;
  return TPackError::None;
}

// Uses the same offsets as ParsePackHeader, and the two must change together. The first digest
// covers the header bytes outside itself, RestDigest included, so all other fields must be final
// before that digest is computed.
void WritePackHeader(const TPackHeader& header, uint8_t bytes[kPackHeaderSize]) {
  // Also sets the reserved bytes, which ParsePackHeader requires to be zero.
  for (size_t i = 0; i < kPackHeaderSize; ++i) bytes[i] = 0;
  for (size_t i = 0; i < sizeof kMagic; ++i) bytes[i] = kMagic[i];
  PackPut32(bytes + 8, kPackVersion);
  PackPut32(bytes + 12, kPackHeaderSize);
  PackPut64(bytes + 16, header.ArchiveSize);
  PackPut64(bytes + 24, header.TableSize);
  PackPut32(bytes + 32, header.EntryCount);
  PackPut64(bytes + 40, header.UnpackedSize);
  PackPut64(bytes + 48, header.StreamSize);
  for (int i = 0; i < 5; ++i) bytes[56 + i] = header.Props[i];
  for (int i = 0; i < 32; ++i) bytes[kPackDigestOffset + i] = header.Digest[i];
  PackPut32(bytes + 96, header.FirstEntries);
  PackPut64(bytes + 104, header.FirstUnpacked);
  PackPut64(bytes + 112, header.RestStreamSize);
  for (int i = 0; i < 5; ++i) bytes[120 + i] = header.RestProps[i];
  for (int i = 0; i < 32; ++i) bytes[kPackRestDigestOffset + i] = header.RestDigest[i];
}

uint32_t PackDictionarySize(const uint8_t props[5]) {
  // lc + lp * 9 + pb * 45 with lc, lp <= 4 and pb <= 4 (lc + lp <= 4 keeps the decoder's
  // tables at their usual size).
  const unsigned d = props[0];
  if (d >= 9 * 5 * 5) return 0;
  // For example 93 gives lc 3 and lp 0, with pb 2. The test above already keeps pb at 4 or less.
  const unsigned lc = d % 9, lp = (d / 9) % 5;
  if (lc + lp > 4) return 0;
  const uint32_t size = PackGet32(props + 1);
  if (size > kPackMaxDictionary) return 0;
  // Small sizes are raised to 4096, the least LzmaDec works with. A valid result is therefore
  // never 0, which leaves 0 free to mean invalid.
  return size < 4096 ? 4096 : size;
}

bool TPackTable::Next(TPackEntry& entry) {
  // An error is final: later calls keep returning false, and Index() stays at the number of
  // entries read well.
  if (FError != TPackError::None || FIndex >= FCount) return false;
  // FPos never passes FSize, so the subtraction cannot wrap.
  if (FSize - FPos < kPackEntryFixedSize) {
    FError = TPackError::Damaged;
    return false;
  }
  const uint8_t* p = FTable + FPos;
  entry.Kind = p[0];
  entry.Flags = p[1];
  entry.NameLength = PackGet16(p + 2);
  entry.Size = PackGet64(p + 4);
  // Points into the table, which must outlive the entry. The entry is filled before the checks and
  // counts only when true is returned.
  entry.Name = p + kPackEntryFixedSize;
  if ((entry.Kind != peFile && entry.Kind != peFolder) || (entry.Flags & ~kPackFlagX86) != 0 ||
      (entry.Kind == peFolder && (entry.Size != 0 || entry.Flags != 0)) ||
      FSize - FPos - kPackEntryFixedSize < uint64_t(entry.NameLength) * 2) {
    FError = TPackError::Damaged;
    return false;
  }
  // Comes after the length check, so that the name's bytes are known to lie inside the table.
  if (!IsSafePackName(entry.Name, entry.NameLength)) {
    FError = TPackError::BadName;
    return false;
  }
  // A name of 5 units makes an entry of 12 + 10 = 22 bytes.
  FPos += kPackEntryFixedSize + uint64_t(entry.NameLength) * 2;
  ++FIndex;
  return true;
}

TPackError CheckPackTable(const TPackHeader& header, const uint8_t* table) {
  TPackTable walk(table, header.TableSize, header.EntryCount);
  TPackEntry entry;
  uint64_t total = 0, used = 0, first = 0;
  while (walk.Next(entry)) {
    // Summed up here as well, because the walk does not reveal its position and leftover bytes
    // must be noticed.
    used += kPackEntryFixedSize + uint64_t(entry.NameLength) * 2;
    // Index() has already counted this entry, hence the <=: with FirstEntries 2, it is 1 and 2 for
    // the entries that belong to the first stream.
    const bool inFirst = walk.Index() <= header.FirstEntries;
    if (entry.Kind == peFile) {
      // Compared by subtraction so that the sum cannot wrap: with 100 bytes unpacked and 70
      // counted, a size of 31 is refused.
      if (entry.Size > header.UnpackedSize - total) return TPackError::Damaged;
      total += entry.Size;
      if (inFirst) first += entry.Size;
    }
  }
  // Comes before the totals, so that a bad name keeps its own error code.
  if (walk.Error() != TPackError::None) return walk.Error();
  // Every entry read, nothing left over in the table, and the sizes add up.
  if (walk.Index() != header.EntryCount || used != header.TableSize || total != header.UnpackedSize ||
      first != header.FirstUnpacked)
    return TPackError::Damaged;
  return TPackError::None;
}

bool IsSafePackName(const uint8_t* name, size_t units) {
  if (units == 0 || units > kPackMaxName) return false;
  size_t partBegin = 0;
  for (size_t i = 0; i <= units; ++i) {
    // One separator is imagined after the end, so the last part goes through the same checks as
    // the others. In "a\b." the part "a" is checked at i = 1 and "b." at i = 4, where its final
    // dot is refused.
    const uint16_t c = i < units ? PackGet16(name + 2 * i) : '\\';
    if (c == '\\') {
      const size_t length = i - partBegin;
      if (length == 0) return false;  // leading, trailing or doubled separator
      const uint16_t first = PackGet16(name + 2 * partBegin);
      const uint16_t last = PackGet16(name + 2 * (i - 1));
      if (last == '.' || last == ' ') return false;  // also "." and ".."
      if (first == ' ') return false;
      if (IsDeviceName(name, partBegin, i)) return false;
      partBegin = i + 1;
      continue;
    }
    // This includes zero, which would cut the name short wherever it is used as zero-terminated
    // text.
    if (c < 0x20 || c == 0x7F) return false;
    switch (c) {
      // Windows also takes "/" as a separator, and this loop would not see the parts it makes.
      case '/': case ':': case '*': case '?': case '"': case '<': case '>': case '|':
        return false;
      default:
        break;
    }
  }
  return true;
}

bool PackNameEquals(const TPackEntry& entry, const char* ascii) {
  size_t i = 0;
  for (; ascii[i]; ++i) {
    if (i >= entry.NameLength) return false;
    // The cast to uint8_t keeps a char above 0x7F from being sign-extended.
    if (LowerAscii(entry.NameUnit(i)) != LowerAscii(static_cast<uint8_t>(ascii[i]))) return false;
  }
  // The name must end here too, or "Setup.exe2" would equal "Setup.exe".
  return i == entry.NameLength;
}

bool LocatePackRegion(const uint8_t* head, size_t headSize, uint64_t fileSize, uint64_t& start,
                      uint64_t& limit) {
  if (headSize < 64 || head[0] != 'M' || head[1] != 'Z') return false;
  const uint32_t pe = PackGet32(head + 60);
  // The first test keeps the subtraction from wrapping. The 24 bytes are the signature and the
  // file header.
  if (pe > headSize || headSize - pe < 24) return false;
  if (head[pe] != 'P' || head[pe + 1] != 'E' || head[pe + 2] != 0 || head[pe + 3] != 0) return false;
  const uint16_t sections = PackGet16(head + pe + 6);
  const uint16_t optionalSize = PackGet16(head + pe + 20);
  const size_t optional = pe + 24;
  if (headSize - optional < optionalSize || optionalSize < 2) return false;
  const uint16_t magic = PackGet16(head + optional);
  size_t directories;  // offset of the data directories within the optional header
  // The directories start at 96 in a PE32 optional header and at 112 in a PE32+ one. Their count
  // is in the four bytes just before.
  if (magic == 0x10B) directories = 96;
  else if (magic == 0x20B) directories = 112;
  else return false;
  if (optionalSize < directories) return false;
  const uint32_t directoryCount = PackGet32(head + optional + directories - 4);
  uint64_t certOffset = 0, certSize = 0;
  // The fifth directory, the certificate table, gives a file offset, not an address.
  if (directoryCount > 4 && optionalSize >= directories + 5 * 8) {
    certOffset = PackGet32(head + optional + directories + 4 * 8);
    certSize = PackGet32(head + optional + directories + 4 * 8 + 4);
  }
  const size_t table = optional + optionalSize;
  // Each section header takes 40 bytes, so three sections need 120 bytes of head after the
  // optional header.
  if (sections == 0 || (headSize - table) / 40 < sections) return false;
  uint64_t end = 0;
  for (uint16_t i = 0; i < sections; ++i) {
    const uint8_t* s = head + table + 40u * i;
    // Held in 64 bits, so the sum of two 32-bit values cannot wrap.
    const uint64_t rawSize = PackGet32(s + 16), rawPointer = PackGet32(s + 20);
    // Takes the furthest end, whatever order the sections are listed in, and skips sections
    // without data in the file.
    if (rawSize != 0 && rawPointer + rawSize > end) end = rawPointer + rawSize;
  }
  if (end == 0 || end > fileSize) return false;
  limit = fileSize;
  if (certSize != 0) {
    // start and limit are meaningful only on true; here limit has been set already. A certificate
    // table directly at end is accepted and leaves an empty region.
    if (certOffset < end || certOffset > fileSize) return false;
    limit = certOffset;
  }
  start = end;
  return true;
}

// Finishes the hash, so everything must have been fed through Update before this call.
bool TPackDigest::Matches(const uint8_t expected[32]) {
  uint8_t digest[32];
  FSha.Final(digest);
  return SameBytes(digest, expected, 32);
}
