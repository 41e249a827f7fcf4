/*
 * Keeps lines as pieces of bytes in blocks, each piece holding the length of the prefix shared
 * with the line before, the length of the rest and the rest itself. Appending compares with the
 * last line, kept in full; reading starts at the recorded place of a whole line and decodes
 * forward, rebuilding each line from its predecessor. The recorded places are stored in blocks of
 * the same kind.
 */
#include "PackedLines.h"

#include <algorithm>
#include <cstring>

size_t TByteBlocks::Append(const char* bytes, size_t n) {
  if (FBlocks.empty() || (!FBlocks.back().empty() && FBlocks.back().size() + n > kBlockSize)) {
    // The first block grows from small, so that a short list takes little; the others are
    // reserved whole at once.
    FBlocks.emplace_back();
    if (FBlocks.size() > 1) FBlocks.back().reserve(std::max(n, kBlockSize));
  }
  std::string& block = FBlocks.back();
  // With 65,530 bytes in block 0, a 10-byte piece opens block 1 and gets place 65,536; the numbers
  // between are not used.
  const size_t place = (FBlocks.size() - 1) * kBlockSize + block.size();
  block.append(bytes, n);
  return place;
}

size_t TByteBlocks::Next(size_t place, size_t n) const {
  const size_t b = place / kBlockSize, offset = place % kBlockSize + n;
  // A piece that ends its block is followed by the start of the next block. For the last piece of
  // a block still being filled, a later append can make that answer stale.
  return offset < FBlocks[b].size() ? b * kBlockSize + offset : (b + 1) * kBlockSize;
}

size_t TPlaceList::operator[](size_t i) const {
  size_t place;
  std::memcpy(&place, FBytes.At(i * sizeof place), sizeof place);
  return place;
}

void TPlaceList::push_back(size_t place) {
  FBytes.Append(reinterpret_cast<const char*>(&place), sizeof place);
  ++FSize;
}

void PutCount(std::string& out, size_t n) {
  while (n >= 0x80) {
    // 300 becomes the bytes AC 02: its low seven bits, 2C, with the high bit set, then the
    // remaining 2.
    out += static_cast<char>((n & 0x7F) | 0x80);
    n >>= 7;
  }
  out += static_cast<char>(n);
}

size_t GetCount(const char*& p) {
  size_t n = 0;
  for (int shift = 0;; shift += 7) {
    const unsigned char c = static_cast<unsigned char>(*p++);
    n |= static_cast<size_t>(c & 0x7F) << shift;
    if (c < 0x80) return n;
  }
}

// --- TPackedLines ---

TPackedLines::TPackedLines(std::initializer_list<std::string> lines) {
  for (const std::string& line : lines) push_back(line);
}

TPackedLines::TPackedLines(const std::vector<std::string>& lines) {
  for (const std::string& line : lines) push_back(line);
}

void TPackedLines::push_back(const std::string& line) {
  size_t shared = 0;
  // The first line of a group shares nothing, so it can be read without a predecessor. Otherwise
  // "C:\App\b.txt" after "C:\App\a.txt" is stored as 7, 5 and "b.txt".
  if (FCount % kGroup != 0) {
    const size_t most = std::min(line.size(), FLast.size());
    while (shared < most && line[shared] == FLast[shared]) ++shared;
  }
  std::string piece;
  PutCount(piece, shared);
  PutCount(piece, line.size() - shared);
  piece.append(line, shared, std::string::npos);
  const size_t place = FBytes.Append(piece.data(), piece.size());
  if (FCount % kGroup == 0) FWhole.push_back(place);
  FLast = line;
  ++FCount;
}

void TPackedLines::clear() {
  FBytes.Clear();
  FWhole.clear();
  FLast.clear();
  FCount = 0;
}

size_t TPackedLines::ReadAt(size_t place, std::string& line) const {
  const char* const start = FBytes.At(place);
  const char* p = start;
  const size_t shared = GetCount(p);
  const size_t rest = GetCount(p);
  // Cuts the previous line down to the shared prefix; at the start of a group that is 0, so
  // whatever line held is dropped.
  line.resize(shared);
  line.append(p, rest);
  return FBytes.Next(place, static_cast<size_t>(p + rest - start));
}

size_t TPackedLines::ReadGroup(size_t g, std::string* lines) const {
  // The last group may be short: of 35 lines, group 2 holds 35 - 32 = 3.
  const size_t n = std::min(kGroup, FCount - g * kGroup);
  size_t place = FWhole[g];
  std::string line;
  for (size_t i = 0; i < n; ++i) {
    place = ReadAt(place, line);
    lines[i] = line;
  }
  return n;
}

std::string TPackedLines::operator[](size_t i) const {
  size_t place = FWhole[i / kGroup];
  std::string line;
  for (size_t k = i / kGroup * kGroup; k <= i; ++k) place = ReadAt(place, line);
  return line;
}

TPackedLines::const_iterator::const_iterator(const TPackedLines* list, size_t index)
    : FList(list), FIndex(index) {
  if (index < list->FCount) {
    FPlace = list->FWhole[index / kGroup];
    for (size_t k = index / kGroup * kGroup; k <= index; ++k) FPlace = list->ReadAt(FPlace, FLine);
  }
}

TPackedLines::const_iterator& TPackedLines::const_iterator::operator++() {
  if (++FIndex < FList->FCount) FPlace = FList->ReadAt(FPlace, FLine);
  return *this;
}

bool TPackedLines::operator==(const TPackedLines& other) const {
  return FCount == other.FCount && std::equal(begin(), end(), other.begin());
}

bool operator==(const TPackedLines& a, const std::vector<std::string>& b) {
  // The sizes must be compared first, since this form of std::equal does not know where the second
  // range ends.
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin());
}
