/*
 * Builds the packed installer: the stub, a header, then one or two LZMA streams. WritePackedFile
 * orders the items, picks the files to filter, and turns the list into the entry table, which
 * leads the first stream. TConcatInput feeds the table and the files' bytes to CompressLzma, and
 * TFileOutput counts what comes out. The sizes and digests are known only afterwards, so the
 * header's place is first filled with zeros and written again at the end. The table fixes order,
 * sizes and filter flags, so nothing may change those once it is built.
 */
#include "PackWriter.h"

#include <algorithm>
#include <memory>

#include "PackFilter.h"
#include "PackFormat.h"
#include "PackSystem.h"

namespace {

// The result of fclose is lost here, which is why WritePackedFile closes its finished file by
// hand.
struct TFileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};
using TFile = std::unique_ptr<std::FILE, TFileCloser>;

bool WriteAll(std::FILE* file, const void* data, size_t size) {
  return size == 0 || std::fwrite(data, 1, size, file) == size;
}

// The files' bytes one after the other, each exactly as long as when it was listed; a file
// marked X86 is read whole and goes through the x86 branch filter.
class TConcatInput : public IPackInput {
public:
  // Takes the items from "from" up to but not including "to". The prefix and the items are held by
  // reference, so both must outlive this object and stay unchanged.
  TConcatInput(const std::string& prefix, const std::vector<TPackItem>& items, size_t from, size_t to)
      : FPrefix(prefix), FItems(items), FNext(from), FTo(to) {}

  // Serves the prefix first, then file after file, filling the buffer across file borders; a short
  // count therefore means the end. After an error it returns 0 even if some bytes were already
  // copied, and Failed() tells the two apart.
  size_t Read(uint8_t* buffer, size_t size) override {
    size_t got = 0;
    while (got < size && FPrefixAt < FPrefix.size()) buffer[got++] = static_cast<uint8_t>(FPrefix[FPrefixAt++]);
    while (got < size && !FFailed) {
      if (FWholeAt < FWhole.size()) {
        const size_t n = std::min(size - got, FWhole.size() - FWholeAt);
        std::copy_n(FWhole.data() + FWholeAt, n, buffer + got);
        got += n;
        FWholeAt += n;
        continue;
      }
      // No open file means the next one is due. Folders and empty files are passed over, as they
      // add no bytes to the stream.
      if (!FFile) {
        while (FNext < FTo && (FItems[FNext].Folder || FItems[FNext].Size == 0)) ++FNext;
        if (FNext == FTo) break;
        FCurrent = &FItems[FNext++];
        FFile.reset(OpenPackFile(FCurrent->Source, "rb"));
        FLeft = FCurrent->Size;
        if (!FFile) return Fail("cannot read " + FCurrent->Source);
        if (FCurrent->X86) {
          // A filtered file is now wholly in memory; the next turn of the loop hands it out from
          // there.
          if (!ReadWhole()) return 0;
          continue;
        }
      }
      // Compared in 64 bits before the cast, so a huge file is not cut short. With 100 bytes left
      // in the file and room for 36, 36 are read and 64 wait for the next call.
      const size_t want = FLeft < size - got ? static_cast<size_t>(FLeft) : size - got;
      const size_t n = std::fread(buffer + got, 1, want, FFile.get());
      got += n;
      FLeft -= n;
      // The table already states this file's size, so a missing byte would shift the contents of
      // the files after it.
      if (n < want) return Fail(FCurrent->Source + " became shorter while it was packed");
      if (FLeft == 0) {
        // One byte more than listed means the file grew; it is refused, not cut, so that no
        // half-written state is packed.
        if (std::fgetc(FFile.get()) != EOF) return Fail(FCurrent->Source + " grew while it was packed");
        FFile.reset();
      }
    }
    return got;
  }
  bool Failed() const override { return FFailed; }
  const std::string& Error() const { return FError; }

private:
  // The filter takes the file in one buffer, so it is loaded completely and the file closed. Both
  // length checks come before the filter changes any bytes.
  bool ReadWhole() {
    FWhole.assign(static_cast<size_t>(FLeft), 0);
    FWholeAt = 0;
    if (std::fread(FWhole.data(), 1, FWhole.size(), FFile.get()) != FWhole.size()) {
      Fail(FCurrent->Source + " became shorter while it was packed");
      return false;
    }
    if (std::fgetc(FFile.get()) != EOF) {
      Fail(FCurrent->Source + " grew while it was packed");
      return false;
    }
    FFile.reset();
    FLeft = 0;
    X86FilterEncode(FWhole.data(), FWhole.size());
    return true;
  }
  // Returns 0 so that Read can pass the failure on in one statement; the flag it sets also stops
  // the loop in later calls.
  size_t Fail(const std::string& message) {
    FFailed = true;
    FError = message;
    return 0;
  }

  const std::string& FPrefix;
  size_t FPrefixAt = 0;
  const std::vector<TPackItem>& FItems;
  size_t FNext, FTo;
  const TPackItem* FCurrent = nullptr;
  TFile FFile;
  uint64_t FLeft = 0;
  std::vector<uint8_t> FWhole;
  size_t FWholeAt = 0;
  bool FFailed = false;
  std::string FError;
};

// Borrows the file and leaves closing to the caller. The count gives the stream's size for the
// header; it includes a failed write, so it is used only after success.
class TFileOutput : public IPackOutput {
public:
  explicit TFileOutput(std::FILE* file) : FFile(file) {}
  bool Write(const uint8_t* data, size_t size) override {
    FWritten += size;
    return WriteAll(FFile, data, size);
  }
  uint64_t Written() const { return FWritten; }

private:
  std::FILE* FFile;
  uint64_t FWritten = 0;
};

std::string EntryTable(const std::vector<TPackItem>& items) {
  std::string table;
  for (const TPackItem& item : items) {
    uint8_t fixed[kPackEntryFixedSize] = {};
    fixed[0] = item.Folder ? peFolder : peFile;
    fixed[1] = !item.Folder && item.X86 ? kPackFlagX86 : 0;
    // The length is in UTF-16 units, not bytes: "a\b" is stored as 3 and followed by 6 bytes.
    PackPut16(fixed + 2, static_cast<uint16_t>(item.Name.size()));
    PackPut64(fixed + 4, item.Folder ? 0 : item.Size);
    table.append(reinterpret_cast<const char*>(fixed), sizeof fixed);
    table += PackNameBytes(item.Name);
  }
  return table;
}

// Folds just A to Z, independent of any locale, which is enough for the fixed names compared here;
// for folder names, other letters must match exactly.
char16_t LowerAscii(char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + 32) : c; }

bool SameNoCase(const std::u16string& a, const std::u16string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (LowerAscii(a[i]) != LowerAscii(b[i])) return false;
  return true;
}

// Programs of any size up to this are read whole for the filter.
const uint64_t kMaxFiltered = 256u << 20;

// Chooses the files for the x86 filter by their first bytes; false when one cannot be read.
bool ChooseFiltered(std::vector<TPackItem>& items, std::string& error) {
  for (TPackItem& item : items) {
    item.X86 = false;
    // Below 64 bytes there can be no full MZ header. Larger files than the limit are packed
    // unfiltered, because filtering would hold them in memory whole.
    if (item.Folder || item.Size < 64 || item.Size > kMaxFiltered) continue;
    TFile file(OpenPackFile(item.Source, "rb"));
    if (!file) {
      error = "cannot read " + item.Source;
      return false;
    }
    uint8_t head[4096];
    // Only the beginning is examined: a program whose PE header lies beyond these 4096 bytes is
    // simply packed without the filter.
    const size_t n = std::fread(head, 1, sizeof head, file.get());
    item.X86 = IsX86Program(head, n);
  }
  return true;
}

}  // namespace

bool IsX86Program(const uint8_t* head, size_t size) {
  // The MZ header is 64 bytes long and its last four, at 60, give the offset of the PE header.
  if (size < 64 || head[0] != 'M' || head[1] != 'Z') return false;
  const uint32_t pe = PackGet32(head + 60);
  // The first test keeps size - pe from wrapping below zero; the six bytes are the signature and
  // the machine number.
  if (pe > size || size - pe < 6) return false;
  if (head[pe] != 'P' || head[pe + 1] != 'E' || head[pe + 2] != 0 || head[pe + 3] != 0) return false;
  const uint16_t machine = PackGet16(head + pe + 4);
  return machine == 0x14C || machine == 0x8664;
}

// Marks the first entries, then copies the marked and the unmarked ones in two passes, which keeps
// the order within each part. Data, Data\a, Resource, Resource\t, Setup.exe become Resource,
// Resource\t, Setup.exe, Data, Data\a, and 3 is returned.
size_t OrderForFirstPages(std::vector<TPackItem>& items) {
  std::vector<bool> first(items.size(), false);
  const std::u16string resource = u"resource";
  for (size_t i = 0; i < items.size(); ++i) {
    const std::u16string& name = items[i].Name;
    // Without a backslash find gives npos and the whole name is taken, so the folder Resource
    // itself matches, while Resources\x does not.
    const std::u16string top = name.substr(0, name.find(u'\\'));
    first[i] = items[i].First || (!items[i].Folder && SameNoCase(name, u"Setup.exe")) || SameNoCase(top, resource);
  }
  // The folders that hold a first entry come first too (they come before it already).
  for (size_t i = 0; i < items.size(); ++i) {
    if (!first[i]) continue;
    const std::u16string& name = items[i].Name;
    // Looking at earlier entries suffices because a folder is listed before its contents. The
    // backslash test keeps Data from counting as the folder of Data2\x.
    for (size_t j = 0; j < i; ++j) {
      const std::u16string& folder = items[j].Name;
      if (items[j].Folder && name.size() > folder.size() && name[folder.size()] == u'\\' &&
          SameNoCase(name.substr(0, folder.size()), folder))
        first[j] = true;
    }
  }
  std::vector<TPackItem> ordered;
  ordered.reserve(items.size());
  for (size_t i = 0; i < items.size(); ++i)
    if (first[i]) ordered.push_back(items[i]);
  // At least one entry comes first.
  if (ordered.empty() && !items.empty()) {
    // A list without first entries still gives 1; an empty list gives 0.
    first[0] = true;
    ordered.push_back(items[0]);
  }
  const size_t count = ordered.size();
  for (size_t i = 0; i < items.size(); ++i)
    if (!first[i]) ordered.push_back(items[i]);
  items.swap(ordered);
  return count;
}

// Splitting by shifts puts the low byte first whatever the machine's byte order: "A" becomes 41
// 00.
std::string PackNameBytes(const std::u16string& name) {
  std::string bytes;
  for (char16_t c : name) {
    bytes += static_cast<char>(c & 0xFF);
    bytes += static_cast<char>(c >> 8);
  }
  return bytes;
}

bool WritePackedFile(const std::string& path, const std::string& stub, std::vector<TPackItem> items,
                     int level, TPackStats& stats, std::string& error) {
  stats = TPackStats();
  const size_t firstCount = OrderForFirstPages(items);
  // Must run after the ordering and before EntryTable, which stores the filter flags; TConcatInput
  // later goes by the same flags.
  if (!ChooseFiltered(items, error)) return false;
  TPackHeader header;
  for (size_t i = 0; i < items.size(); ++i) {
    const TPackItem& item = items[i];
    if (item.Folder) {
      ++stats.Folders;
    } else {
      ++stats.Files;
      stats.Filtered += item.X86;
      header.UnpackedSize += item.Size;
      if (i < firstCount) header.FirstUnpacked += item.Size;
    }
  }
  const std::string table = EntryTable(items);
  header.TableSize = table.size();
  header.EntryCount = static_cast<uint32_t>(items.size());
  header.FirstEntries = static_cast<uint32_t>(firstCount);

  // Opened for reading too, since the digests are taken from this same file; an old file's
  // contents are discarded.
  TFile file(OpenPackFile(path, "w+b"));
  if (!file) {
    error = "cannot create " + path;
    return false;
  }
  uint8_t headerBytes[kPackHeaderSize] = {};
  if (!WriteAll(file.get(), stub.data(), stub.size()) ||
      !WriteAll(file.get(), headerBytes, sizeof headerBytes)) {
    error = "cannot write " + path;
    return false;
  }
  // The two streams: the table and the first entries, then the rest (when it has bytes).
  auto compress = [&](const std::string& prefix, size_t from, size_t to, uint64_t total, uint8_t props[5],
                      uint64_t& written) {
    TConcatInput input(prefix, items, from, to);
    TFileOutput output(file.get());
    if (!CompressLzma(level, total, input, output, props, error)) {
      // The input knows which file failed and why, so its message replaces the encoder's.
      if (input.Failed()) error = input.Error();
      if (error.empty()) error = "cannot write " + path;
      return false;
    }
    written = output.Written();
    return true;
  };
  // The table counts towards the total, as it travels in this stream: a table of 500 bytes and
  // first files of 1000 give 1500.
  if (!compress(table, 0, firstCount, header.TableSize + header.FirstUnpacked, header.Props, header.StreamSize))
    return false;
  const std::string none;
  const uint64_t rest = header.UnpackedSize - header.FirstUnpacked;
  // Entries may remain although no bytes do, such as folders and empty files; they live in the
  // table alone and need no second stream.
  if (rest > 0) {
    if (!compress(none, firstCount, items.size(), rest, header.RestProps, header.RestStreamSize)) return false;
  } else {
    std::copy_n(header.Props, 5, header.RestProps);
  }
  header.ArchiveSize = kPackHeaderSize + header.StreamSize + header.RestStreamSize;
  WritePackHeader(header, headerBytes);

  // Each stream's digest, read back from the file as written; the first one covers the
  // header's fields, the rest stream's digest among them.
  std::vector<uint8_t> buffer(1 << 16);
  auto digestOf = [&](uint64_t at, uint64_t size, TPackDigest& digest, uint8_t out[32]) {
    // The flush brings buffered bytes to the file and shows a failed write; C also asks for a
    // flush or seek between writing and reading.
    if (std::fflush(file.get()) != 0 || !SeekPackFile(file.get(), at)) return false;
    while (size > 0) {
      const size_t want = size < buffer.size() ? static_cast<size_t>(size) : buffer.size();
      if (std::fread(buffer.data(), 1, want, file.get()) != want) return false;
      digest.Update(buffer.data(), want);
      size -= want;
    }
    digest.Final(out);
    return true;
  };
  const uint64_t firstAt = stub.size() + kPackHeaderSize;
  TPackDigest restDigest;
  // This digest comes first because it is a header field, and the other digest covers the header.
  if (!digestOf(firstAt + header.StreamSize, header.RestStreamSize, restDigest, header.RestDigest)) {
    error = "cannot read back " + path;
    return false;
  }
  WritePackHeader(header, headerBytes);
  // The header is rebuilt with the rest's digest before it is fed in. Its own Digest field is
  // filled by the call below, so a reader must allow for that field when checking.
  TPackDigest firstDigest(headerBytes);
  if (!digestOf(firstAt, header.StreamSize, firstDigest, header.Digest)) {
    error = "cannot read back " + path;
    return false;
  }
  WritePackHeader(header, headerBytes);
  if (!SeekPackFile(file.get(), stub.size()) || !WriteAll(file.get(), headerBytes, sizeof headerBytes) ||
      std::fflush(file.get()) != 0) {
    error = "cannot write " + path;
    return false;
  }
  // Closing can still fail on the last buffered bytes, so the file is taken from its holder and
  // the result looked at before success is reported.
  if (std::fclose(file.release()) != 0) {
    error = "cannot write " + path;
    return false;
  }
  stats.StubSize = stub.size();
  stats.ArchiveSize = header.ArchiveSize;
  stats.UnpackedSize = header.UnpackedSize;
  stats.StreamSize = header.StreamSize + header.RestStreamSize;
  stats.FirstEntries = firstCount;
  stats.FirstUnpacked = header.FirstUnpacked;
  stats.FirstStreamSize = header.StreamSize;
  return true;
}
