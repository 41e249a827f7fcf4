// The packed installer's archive: what setuppack appends to the front program (setupfront,
// or setupstub) and what that program reads back. Portable, no allocation and no
// exceptions, so that the front programs (setupstub has no C++ library), the packer, the
// tests and the fuzz target share one reading.
//
// The archive starts where the front program's last section ends and ends before the certificate
// table of a signed file (anything after that table is ignored). Little endian:
//
//   header (kPackHeaderSize bytes)
//     0  "TVKPACK\x1A"         magic
//     8  u32 format version    kPackVersion
//    12  u32 header size       kPackHeaderSize
//    16  u64 archive size      header + first stream + rest stream
//    24  u64 table size        bytes of the entry table (the first stream's first bytes)
//    32  u32 entry count
//    36  u32 flags             0
//    40  u64 unpacked size     the sum of all files' sizes
//    48  u64 first stream size bytes of the first compressed stream
//    56  u8[5] LZMA properties of the first stream, u8[3] zero
//    64  u8[32] SHA-256 of bytes 0..63, of bytes 96..159 and of the first stream
//    96  u32 first entries     how many entries, from the table's start, the first stream holds
//   100  u32 zero
//   104  u64 first unpacked    the sum of those entries' file sizes
//   112  u64 rest stream size  bytes of the second stream (0 when no file bytes are left for it)
//   120  u8[5] LZMA properties of the rest stream, u8[3] zero
//   128  u8[32] SHA-256 of the rest stream
//   first stream: raw LZMA (no header) of the entry table, then of the first entries' files'
//   bytes one after the other in table order; rest stream: raw LZMA of the other files' bytes.
//   The first entries are what the installer needs for its first pages (the Resource folder
//   and the texts they show; for setupstub, the package's Setup.exe too): the front program
//   starts the wizard once they are out and unpacks the rest while the user reads the
//   license; each stream's digest is checked before anything of it is unpacked. The table, per entry:
//     u8 kind (1 file, 2 folder), u8 flags (bit 0: the x86 branch filter, files only),
//     u16 name length in UTF-16 units, u64 size (0 for a folder), the name in UTF-16LE:
//     relative, parts separated by "\"
//   The table is compressed with the files: for a package of many small files the names
//   are a good part of what is shipped. A file with the x86 flag is stored with the relative
//   addresses of its E8/E9 calls and jumps made absolute (PackFilter.h), which compresses
//   better; the decoder turns them back.
//
// A folder comes before everything inside it, so entries are created in table order.
#pragma once

#include <cstddef>
#include <cstdint>

#include "Sha256.h"

const size_t kPackHeaderSize = 160;
const uint32_t kPackVersion = 2;
const size_t kPackDigestOffset = 64;
const size_t kPackRestDigestOffset = 128;
const size_t kPackEntryFixedSize = 12;
// Longest entry name in UTF-16 units; with the private folder's path it must still fit the
// paths that Setup.exe works with.
const size_t kPackMaxName = 200;
// Bounds that keep a damaged header from asking for absurd amounts of memory.
const uint64_t kPackMaxTable = 64u << 20;
const uint32_t kPackMaxEntries = 1000000;
const uint32_t kPackMaxDictionary = 256u << 20;

enum TPackEntryKind : uint8_t { peFile = 1, peFolder = 2 };
const uint8_t kPackFlagX86 = 1;

enum class TPackError {
  None,
  NotPacked,    // no archive where one should start
  Damaged,      // header, table or stream inconsistent, or the digest differs
  BadName,      // an entry name that could leave the folder or is no file name
  Memory,       // the decoder's memory could not be had
  Read,         // the file could not be read
  Write         // the output refused the bytes
};

struct TPackHeader {
  uint64_t ArchiveSize = 0;
  uint64_t TableSize = 0;
  uint32_t EntryCount = 0;
  uint64_t UnpackedSize = 0;
  uint64_t StreamSize = 0;  // the first stream
  uint8_t Props[5] = {};
  uint8_t Digest[32] = {};
  uint32_t FirstEntries = 0;
  uint64_t FirstUnpacked = 0;
  uint64_t RestStreamSize = 0;
  uint8_t RestProps[5] = {};
  uint8_t RestDigest[32] = {};
};

// Reads a header; available is the number of bytes from the header's start to the end of the
// region that may hold the archive. False when the bytes are no archive header of this format
// or their sizes do not fit.
TPackError ParsePackHeader(const uint8_t* bytes, uint64_t available, TPackHeader& header);
void WritePackHeader(const TPackHeader& header, uint8_t bytes[kPackHeaderSize]);

// The dictionary size the LZMA properties ask for (0 when the properties are invalid).
uint32_t PackDictionarySize(const uint8_t props[5]);

struct TPackEntry {
  uint8_t Kind = 0;
  uint8_t Flags = 0;
  uint64_t Size = 0;
  uint16_t NameLength = 0;
  const uint8_t* Name = nullptr;  // NameLength UTF-16LE units, unaligned

  uint16_t NameUnit(size_t i) const { return static_cast<uint16_t>(Name[2 * i] | (Name[2 * i + 1] << 8)); }
};

// Walks the entry table one entry at a time, checking each (its kind, its size, its name).
class TPackTable {
public:
  TPackTable(const uint8_t* table, uint64_t size, uint32_t count)
      : FTable(table), FSize(size), FCount(count) {}
  // The next entry; false at the end or on an error (Error() tells which).
  bool Next(TPackEntry& entry);
  TPackError Error() const { return FError; }
  uint32_t Index() const { return FIndex; }

private:
  const uint8_t* FTable;
  uint64_t FSize;
  uint32_t FCount;
  uint64_t FPos = 0;
  uint32_t FIndex = 0;
  TPackError FError = TPackError::None;
};

// The whole table against its header: every entry valid, exactly the table's bytes and
// count, the files' sizes adding up to the unpacked size and those of the first entries to
// the first unpacked size.
TPackError CheckPackTable(const TPackHeader& header, const uint8_t* table);

// True when a name (UTF-16LE units) is a relative path that stays inside the folder it is
// extracted to: parts separated by "\", none empty, "." or "..", no drive, share or stream
// (":"), no characters that no file name has, no part ending in a dot or blank (Windows
// drops those), no device name (CON, NUL, COM1 ... with or without an extension).
bool IsSafePackName(const uint8_t* name, size_t units);

// True when the name, without regard to the case of ASCII letters, is that ASCII text.
bool PackNameEquals(const TPackEntry& entry, const char* ascii);

// Where the archive may lie in a PE file: from the end of the last section's raw data up to
// the certificate table (or the end of the file when there is none). head holds the file's
// first headSize bytes (the headers and the section table). False when it is no PE file or
// its certificate table lies inside the sections.
bool LocatePackRegion(const uint8_t* head, size_t headSize, uint64_t fileSize, uint64_t& start,
                      uint64_t& limit);

// The first stream's digest: SHA-256 of the header without the digest itself, then of the
// first stream, fed in pieces. Without a header, the rest stream's digest.
class TPackDigest {
public:
  TPackDigest() {}
  explicit TPackDigest(const uint8_t header[kPackHeaderSize]) {
    FSha.Update(header, kPackDigestOffset);
    FSha.Update(header + kPackDigestOffset + 32, kPackHeaderSize - kPackDigestOffset - 32);
  }
  void Update(const void* data, size_t size) { FSha.Update(data, size); }
  void Final(uint8_t digest[32]) { FSha.Final(digest); }
  // True when the digest of what was fed equals the expected one.
  bool Matches(const uint8_t expected[32]);

private:
  TSha256 FSha;
};

// Little-endian helpers shared by the readers and writers.
inline uint16_t PackGet16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
inline uint32_t PackGet32(const uint8_t* p) {
  return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}
inline uint64_t PackGet64(const uint8_t* p) { return PackGet32(p) | (uint64_t(PackGet32(p + 4)) << 32); }
inline void PackPut16(uint8_t* p, uint16_t v) { p[0] = uint8_t(v); p[1] = uint8_t(v >> 8); }
inline void PackPut32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = uint8_t(v >> (8 * i));
}
inline void PackPut64(uint8_t* p, uint64_t v) {
  for (int i = 0; i < 8; ++i) p[i] = uint8_t(v >> (8 * i));
}
