// Long lists of short texts kept compactly: bytes in blocks of 64 KiB instead of a string
// object and a heap block per text, and a list of lines that stores each line as what differs
// from the line before it. The uninstall entries and the install record of a script with a
// million lines live in these.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <iterator>
#include <string>
#include <vector>

// Bytes appended in pieces, each piece kept whole in one block. A block is filled before the
// next one is started, and nothing is ever moved, so growing never holds two copies.
class TByteBlocks {
public:
  static constexpr size_t kBlockSize = size_t(1) << 16;

  // Appends a piece of n > 0 bytes; returns its place, which At turns into its bytes. A piece
  // larger than a block gets a block of its own.
  size_t Append(const char* bytes, size_t n);
  const char* At(size_t place) const {
    return FBlocks[place / kBlockSize].data() + place % kBlockSize;
  }
  // The place of the piece appended after the one of n bytes at place.
  size_t Next(size_t place, size_t n) const;
  void Clear() { FBlocks.clear(); }

private:
  std::vector<std::string> FBlocks;
};

// A list of places (or any numbers), in TByteBlocks: it never holds its contents twice while
// it grows. The numbers fill the blocks exactly, so number i is at place i * sizeof(size_t).
class TPlaceList {
public:
  size_t size() const { return FSize; }
  bool empty() const { return FSize == 0; }
  size_t operator[](size_t i) const;
  size_t back() const { return (*this)[FSize - 1]; }
  void push_back(size_t place);
  void clear() {
    FBytes.Clear();
    FSize = 0;
  }

private:
  TByteBlocks FBytes;
  size_t FSize = 0;
};

// A count as 7 bits a byte, low bits first, the high bit set on all bytes but the last.
void PutCount(std::string& out, size_t n);
// Reads a count that PutCount wrote at p and moves p past it.
size_t GetCount(const char*& p);

// An ordered list of lines. Each line is stored as the length of the prefix it shares with the
// line before it and the bytes after that prefix; every 16th line is stored whole, so that a
// line is found by reading at most 16. Lines are read back as strings.
class TPackedLines {
public:
  class const_iterator {
  public:
    using iterator_category = std::input_iterator_tag;
    using value_type = std::string;
    using difference_type = std::ptrdiff_t;
    using pointer = const std::string*;
    using reference = const std::string&;

    const_iterator() = default;
    const std::string& operator*() const { return FLine; }
    const std::string* operator->() const { return &FLine; }
    const_iterator& operator++();
    bool operator==(const const_iterator& other) const { return FIndex == other.FIndex; }
    bool operator!=(const const_iterator& other) const { return FIndex != other.FIndex; }

  private:
    friend class TPackedLines;
    const_iterator(const TPackedLines* list, size_t index);

    const TPackedLines* FList = nullptr;
    size_t FIndex = 0;
    size_t FPlace = 0;  // the place of the line after line FIndex
    std::string FLine;  // line FIndex
  };
  using iterator = const_iterator;
  using value_type = std::string;
  using size_type = size_t;

  TPackedLines() = default;
  TPackedLines(std::initializer_list<std::string> lines);  // NOLINT: a list of lines
  TPackedLines(const std::vector<std::string>& lines);     // NOLINT: a list of lines

  size_t size() const { return FCount; }
  bool empty() const { return FCount == 0; }
  void push_back(const std::string& line);
  void clear();
  const_iterator begin() const { return const_iterator(this, 0); }
  const_iterator end() const { return const_iterator(this, FCount); }
  // Line i (i < size()).
  std::string operator[](size_t i) const;

  // Calls f with every line, the last one first.
  template <class F>
  void ForEachBackwards(F f) const {
    std::string group[kGroup];
    for (size_t g = FWhole.size(); g-- > 0;) {
      for (size_t i = ReadGroup(g, group); i-- > 0;) f(static_cast<const std::string&>(group[i]));
    }
  }

  bool operator==(const TPackedLines& other) const;
  bool operator!=(const TPackedLines& other) const { return !(*this == other); }
  friend bool operator==(const TPackedLines& a, const std::vector<std::string>& b);
  friend bool operator==(const std::vector<std::string>& a, const TPackedLines& b) {
    return b == a;
  }
  friend bool operator!=(const TPackedLines& a, const std::vector<std::string>& b) {
    return !(a == b);
  }
  friend bool operator!=(const std::vector<std::string>& a, const TPackedLines& b) {
    return !(b == a);
  }

private:
  static constexpr size_t kGroup = 16;

  // Reads the line stored at place into line, which holds the line before it; returns the
  // place of the next line.
  size_t ReadAt(size_t place, std::string& line) const;
  // The lines of group g, in order, into lines; returns how many there are.
  size_t ReadGroup(size_t g, std::string* lines) const;

  TByteBlocks FBytes;
  TPlaceList FWhole;           // the place of lines 0, 16, 32, ...
  std::string FLast;           // the last line, which the next one is stored against
  size_t FCount = 0;
};

// TStringList's shape (Lines, Add, Clear, Count) over packed lines: the uninstall entries.
struct TPackedStringList {
  TPackedLines Lines;

  size_t Count() const { return Lines.size(); }
  void Clear() { Lines.clear(); }
  void Add(const std::string& line) { Lines.push_back(line); }
};
