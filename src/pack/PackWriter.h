// Writing a packed installer: the stub, then the archive (PackFormat.h) of a package's files,
// compressed with LZMA.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

// One entry of the package: a folder or a file, its name inside the package (UTF-16, parts
// separated by "\") and, for a file, where its bytes are read from and how many there are.
struct TPackItem {
  std::u16string Name;
  bool Folder = false;
  std::string Source;  // a path for OpenPackFile (PackSystem.h)
  uint64_t Size = 0;
  // Needed for the installer's first pages (a text they show): packed with Resource\ (and
  // a Setup.exe at the top), which always are, ahead of the rest.
  bool First = false;
  // Stored through the x86 branch filter (set by WritePackedFile for program files).
  bool X86 = false;
};

// A name's UTF-16LE bytes, as the entry table holds them.
std::string PackNameBytes(const std::u16string& name);

// The bytes to compress, read in pieces.
class IPackInput {
public:
  // Up to size bytes; 0 at the end or on an error (Failed() tells).
  virtual size_t Read(uint8_t* buffer, size_t size) = 0;
  virtual bool Failed() const = 0;

protected:
  ~IPackInput() = default;
};

class IPackOutput {
public:
  virtual bool Write(const uint8_t* data, size_t size) = 0;

protected:
  ~IPackOutput() = default;
};

// Compresses everything the input gives into raw LZMA and the five bytes of its properties.
// level 0 to 9; total: the number of bytes the input will give (the dictionary need not be
// larger). The encoder is liblzma's on Linux and the LZMA SDK's in setuppack.exe; the stub
// decodes both.
bool CompressLzma(int level, uint64_t total, IPackInput& input, IPackOutput& output,
                  uint8_t props[5], std::string& error);

struct TPackStats {
  uint64_t StubSize = 0, ArchiveSize = 0, UnpackedSize = 0, StreamSize = 0;
  uint64_t FirstUnpacked = 0, FirstStreamSize = 0;
  size_t Files = 0, Folders = 0, FirstEntries = 0, Filtered = 0;
};

// The items in the order they are packed: Resource\, a Setup.exe at the top (which setupstub
// starts; setupfront's archives hold none) and the items marked First
// (with the folders that hold them) ahead of the rest, each part in the items' own order
// (folders before what they hold). Returns how many come first.
size_t OrderForFirstPages(std::vector<TPackItem>& items);

// True when the bytes begin a Windows program for x86 or x86-64 (an MZ header pointing at a
// PE header of either machine), whose code the x86 branch filter suits.
bool IsX86Program(const uint8_t* head, size_t size);

// Writes the stub and the archive of the items to the file at path, which is created or
// replaced: the items ordered by OrderForFirstPages, program files through the x86 filter.
// False with a message; the file is then incomplete and the caller removes it.
bool WritePackedFile(const std::string& path, const std::string& stub,
                     std::vector<TPackItem> items, int level, TPackStats& stats,
                     std::string& error);
