// The install record: what Setup.exe keeps of an installation where only administrators can
// write (a value under HKEY_LOCAL_MACHINE), so that the uninstaller trusts Uninst.log, a file
// in a folder that others may be able to write, no further than the record allows. It holds
// the log's digest and size, the folders and registry keys the installation created on the
// way without naming them in the log, and every registry value the script wrote, with its
// earlier type and bytes when it overwrote one. Portable: text in, text out.
#pragma once

#include <cstdint>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "PackedLines.h"

// A registry value the script wrote: where, and what it held before (Existed false: nothing).
struct TRecordedValue {
  std::string RootName;  // one of the five root names
  std::string KeyPath;   // backslashes folded, none at either end
  std::string Name;      // "" is the default value
  bool Existed = false;
  uint32_t Type = 0;     // the earlier type and bytes, as the system handed them out
  std::string Data;
};

// The values of a record, first write first, kept compactly: a value shares the root and key
// path of the value before it when they are the same, and each is a few counts and its bytes
// in blocks (TByteBlocks), with an index by place. Values are read back as TRecordedValue.
class TRecordedValues {
public:
  static constexpr size_t npos = static_cast<size_t>(-1);

  class const_iterator {
  public:
    using iterator_category = std::input_iterator_tag;
    using value_type = TRecordedValue;
    using difference_type = std::ptrdiff_t;
    using pointer = void;
    using reference = TRecordedValue;

    TRecordedValue operator*() const { return (*FValues)[FIndex]; }
    const_iterator& operator++() {
      ++FIndex;
      return *this;
    }
    bool operator==(const const_iterator& other) const { return FIndex == other.FIndex; }
    bool operator!=(const const_iterator& other) const { return FIndex != other.FIndex; }

  private:
    friend class TRecordedValues;
    const_iterator(const TRecordedValues* values, size_t index) : FValues(values), FIndex(index) {}
    const TRecordedValues* FValues;
    size_t FIndex;
  };
  using iterator = const_iterator;
  using value_type = TRecordedValue;
  using size_type = size_t;

  size_t size() const { return FValues.size(); }
  bool empty() const { return FValues.empty(); }
  TRecordedValue operator[](size_t i) const;
  const_iterator begin() const { return const_iterator(this, 0); }
  const_iterator end() const { return const_iterator(this, FValues.size()); }
  // Adds a value as it is, whether or not one of its place is there already.
  void push_back(const TRecordedValue& value);
  void clear();
  // The position of the first value at a place, or npos: the root name as it is, the key
  // path and the value name without regard to ASCII case (the key path in the form stored).
  size_t Find(const std::string& rootName, const std::string& keyPath,
              const std::string& name) const;

private:
  struct TView {   // a value as stored
    size_t Key;
    bool Existed;
    uint32_t Type;
    const char* Name;
    size_t NameSize;
    const char* Data;
    size_t DataSize;
  };
  TView View(size_t i) const;
  void ReadKey(size_t k, std::string& rootName, std::string& keyPath) const;
  void Index(size_t i);
  // Builds the index anew, in a table at most half full.
  void Reindex();

  TByteBlocks FBytes;
  TPlaceList FKeys;  // each key's place: its root name and path, each a count and bytes
  // Each value's place: a key number, whether it existed (and its type), its name and data.
  TPlaceList FValues;
  // Positions + 1 (0 free) by a hash of the value's place, probed linearly.
  std::vector<uint32_t> FSlots;
  std::string FPiece;  // the entry being added
};

struct TInstallRecord {
  std::string LogDigest;  // SHA-256 of Uninst.log's bytes, 64 lower-case hex digits
  uint64_t LogSize = 0;
  std::vector<std::string> Folders;  // created on the way, in their normal form
  std::vector<std::string> Keys;     // "ROOT\path", created on the way
  TRecordedValues Values;            // every value written, first write first

  // Adds what is not listed yet (folders and keys compared without regard to ASCII case).
  void AddFolder(const std::string& folder);
  void AddKey(const std::string& rootName, const std::string& keyPath);
  // Keeps the first note of a value: its data before the installation touched it.
  void NoteValue(const TRecordedValue& value);
  std::optional<TRecordedValue> FindValue(const std::string& rootName,
                                          const std::string& keyPath,
                                          const std::string& name) const;
  bool HasFolder(const std::string& folder) const;
  bool HasKey(const std::string& rootName, const std::string& keyPath) const;
};

// The record as stored: a text of lines "Name=value", binary parts in hex.
std::string FormatInstallRecord(const TInstallRecord& record);
// False when the text is no record of this form (damaged, or of another version); out is then
// whatever was read and must not be used.
bool ParseInstallRecord(const std::string& text, TInstallRecord& out);

// A second installation into the same folder: the new record keeps every folder and key the
// earlier one lists, and a value's earliest data.
void MergeInstallRecord(TInstallRecord& current, const TInstallRecord& earlier);

// The digest text of some bytes (64 lower-case hex digits).
std::string DigestText(const std::string& bytes);

// The name of a folder's record key: the long form folded to lower case (ASCII letters), "\"
// as "/" (a key name holds no backslash); a text longer than a key name may be stands as its
// digest.
std::string InstallRecordName(const std::string& folder);

// A registry key path as the log and the record compare it: doubled backslashes folded and no
// backslash at either end.
std::string NormalizeKeyPath(const std::string& path);
