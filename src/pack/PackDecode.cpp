/*
 * Pulls compressed bytes from a source, decodes them through a circular window and cuts the result
 * into folders and files for a sink. DecodeStream drives the loop and passes each run of decoded
 * bytes to an IStreamOutput; the one for the first stream collects and checks the entry table
 * before it starts a TEntryCursor, the one for the rest stream starts its cursor at once. The
 * cursor walks the table in step with the bytes, since nothing in the decoded data marks where one
 * file ends. The first stream has to be decoded before the rest, which depends on its table.
 */
#include "PackDecode.h"

#include <new>

#include "LzmaDec.h"
#include "PackFilter.h"

namespace {

// The allocator handed to the decoder through its own interface.
struct TDecoderAlloc {
  // Has to stay the first member: the decoder gets the address of Base, and the two callbacks cast
  // that address back to the whole struct.
  ISzAlloc Base;
  const TPackAllocator* Allocator;
};

void* DecoderAlloc(void* self, size_t size) {
  return static_cast<TDecoderAlloc*>(self)->Allocator->Alloc(size);
}
void DecoderFree(void* self, void* block) {
  if (block != nullptr) static_cast<TDecoderAlloc*>(self)->Allocator->Free(block);
}

// Where a stream's decoded bytes go.
class IStreamOutput {
public:
  // The data lies in the decoder's window and is overwritten later, so it must be used up before
  // returning. A size of 0 is possible, when a round of DecodeStream produced nothing.
  virtual TPackError Put(const uint8_t* data, size_t size) = 0;

protected:
  ~IStreamOutput() = default;
};

// The table walked alongside the decoded bytes: which file of the entries from..count-1
// they belong to, undoing the x86 filter of the files that have it.
class TEntryCursor {
public:
  TEntryCursor(const TPackHeader& header, const uint8_t* table, uint32_t from, uint32_t to, IPackSink& sink,
               const TPackAllocator& allocator)
      : FTable(table, header.TableSize, header.EntryCount), FTo(to), FSink(sink), FAllocator(allocator) {
    // Entries vary in length with their names, so the start is found by reading over the ones
    // before it: with from 3, entries 0 to 2 are read and the first Advance gets entry 3.
    TPackEntry entry;
    while (FTable.Index() < from && FTable.Next(entry)) {
    }
  }
  ~TEntryCursor() {
    // The filter was built by placement new in the allocator's memory, so it is destroyed and
    // freed by hand instead of with delete.
    if (FUnfilter != nullptr) {
      FUnfilter->~TX86Unfilter();
      FAllocator.Free(FUnfilter);
    }
  }
  // A copy would free the same filter a second time.
  TEntryCursor(const TEntryCursor&) = delete;
  TEntryCursor& operator=(const TEntryCursor&) = delete;

  // Moves on to the next file that takes bytes, passing folders and empty files to the
  // sink on the way. False when the sink refuses (or the filter's memory cannot be had).
  bool Advance() {
    // Cleared first, so that after the last entry no file is open and Put reports further bytes as
    // damage.
    FRemaining = 0;
    FInFile = false;
    TPackEntry entry;
    // Relies on a table that passed CheckPackTable: the end and a bad entry both make Next return
    // false, and Error() is not asked here.
    while (FTable.Index() < FTo && FTable.Next(entry)) {
      if (entry.Kind == peFolder) {
        if (!FSink.Folder(entry)) return false;
        continue;
      }
      if (!FSink.BeginFile(entry)) return false;
      // Put ends a file when its last byte arrives, which never happens for an empty one, so it is
      // begun and ended here.
      if (entry.Size == 0) {
        if (!FSink.EndFile()) return false;
        continue;
      }
      FRemaining = entry.Size;
      FInFile = true;
      FFiltered = (entry.Flags & kPackFlagX86) != 0;
      // One filter serves all filtered files of this cursor, made when the first of them comes.
      // Its Finish resets it for the next file.
      if (FFiltered && FUnfilter == nullptr) {
        void* room = FAllocator.Alloc(sizeof(TX86Unfilter));
        if (room == nullptr) {
          FMemory = true;
          return false;
        }
        FUnfilter = new (room) TX86Unfilter;
      }
      return true;
    }
    return true;
  }

  // Hands decoded bytes to the files; false with damaged set when they are more than the
  // files take.
  bool Put(const uint8_t* data, size_t size, bool& damaged) {
    while (size > 0) {
      if (!FInFile) {
        damaged = true;
        return false;
      }
      // One piece may span several files: with files of 10 and 20 bytes and a piece of 25, the
      // first round takes 10 and moves on, the second takes 15 and leaves FRemaining at 5.
      const size_t n = FRemaining < size ? static_cast<size_t>(FRemaining) : size;
      if (!Write(data, n)) return false;
      data += n;
      size -= n;
      FRemaining -= n;
      // The order matters: Finish hands over the bytes the filter still holds while the file is
      // open, then the file is ended, and only then may Advance change FFiltered for the next one.
      if (FRemaining == 0 && (!Finish() || !FSink.EndFile() || !Advance())) return false;
    }
    return true;
  }

  bool Memory() const { return FMemory; }

private:
  // With the filter on, the sink lags behind by up to four bytes, which stay in the filter until
  // more data or Finish comes.
  bool Write(const uint8_t* data, size_t size) {
    if (!FFiltered) return FSink.Write(data, size);
    IPackSink& sink = FSink;
    return FUnfilter->Write(data, size, [&sink](const uint8_t* d, size_t n) { return sink.Write(d, n); });
  }
  bool Finish() {
    if (!FFiltered) return true;
    IPackSink& sink = FSink;
    return FUnfilter->Finish([&sink](const uint8_t* d, size_t n) { return sink.Write(d, n); });
  }

  TPackTable FTable;
  // One past the last entry this cursor may read.
  uint32_t FTo;
  IPackSink& FSink;
  const TPackAllocator& FAllocator;
  TX86Unfilter* FUnfilter = nullptr;
  // Counts decoded bytes the open file still takes, not bytes the sink has received.
  uint64_t FRemaining = 0;
  bool FInFile = false;
  bool FFiltered = false;
  bool FMemory = false;
};

// Put and Advance report failure as a plain false. Once damage and missing memory are ruled out, a
// refusal by the sink is what remains.
TPackError CursorError(const TEntryCursor& cursor, bool damaged) {
  if (damaged) return TPackError::Damaged;
  return cursor.Memory() ? TPackError::Memory : TPackError::Write;
}

// The first stream's bytes: the table first, checked once it is whole, then the first files.
class TFirstOutput : public IStreamOutput {
public:
  TFirstOutput(const TPackHeader& header, uint8_t* table, IPackSink& sink, const TPackAllocator& allocator)
      : FHeader(header), FTable(table), FSink(sink), FAllocator(allocator) {}
  ~TFirstOutput() {
    // Only the destructor is called, as the cursor's storage is part of this object.
    if (FCursor != nullptr) FCursor->~TEntryCursor();
  }
  TFirstOutput(const TFirstOutput&) = delete;
  TFirstOutput& operator=(const TFirstOutput&) = delete;

  TPackError Put(const uint8_t* data, size_t size) override {
    if (FFilled < FHeader.TableSize) {
      // The end of the table may fall inside a piece: with a table of 100 bytes and a first piece
      // of 4096, 100 bytes are copied and the other 3996 go on to the cursor below.
      const size_t n = FHeader.TableSize - FFilled < size ? static_cast<size_t>(FHeader.TableSize - FFilled) : size;
      for (size_t i = 0; i < n; ++i) FTable[FFilled + i] = data[i];
      FFilled += n;
      data += n;
      size -= n;
      if (FFilled == FHeader.TableSize) {
        const TPackError error = CheckPackTable(FHeader, FTable);
        if (error != TPackError::None) return error;
        FCursor = new (FCursorRoom) TEntryCursor(FHeader, FTable, 0, FHeader.FirstEntries, FSink, FAllocator);
        // Called at once and not with the first file byte, because the first entries may be only
        // folders and empty files, and then no further bytes come.
        if (!FCursor->Advance()) return CursorError(*FCursor, false);
      }
    }
    if (size == 0) return TPackError::None;
    bool damaged = false;
    // While the table is unfinished it takes the whole piece and size is 0 by now, so this is met
    // only with a TableSize of 0, which ParsePackHeader rejects.
    if (FCursor == nullptr) return TPackError::Damaged;
    if (!FCursor->Put(data, size, damaged)) return CursorError(*FCursor, damaged);
    return TPackError::None;
  }

private:
  const TPackHeader& FHeader;
  uint8_t* FTable;
  IPackSink& FSink;
  const TPackAllocator& FAllocator;
  uint64_t FFilled = 0;
  // Aligned raw storage lets the cursor be built late, once the table is whole, without asking the
  // allocator.
  alignas(TEntryCursor) uint8_t FCursorRoom[sizeof(TEntryCursor)];
  TEntryCursor* FCursor = nullptr;
};

// The rest stream's bytes: the files after the first entries.
class TRestOutput : public IStreamOutput {
public:
  TRestOutput(const TPackHeader& header, const uint8_t* table, IPackSink& sink, const TPackAllocator& allocator)
      : FCursor(header, table, header.FirstEntries, header.EntryCount, sink, allocator) {}
  // Folders and empty files before the first file that takes bytes.
  TPackError Start() { return FCursor.Advance() ? TPackError::None : CursorError(FCursor, false); }
  TPackError Put(const uint8_t* data, size_t size) override {
    bool damaged = false;
    if (size > 0 && !FCursor.Put(data, size, damaged)) return CursorError(FCursor, damaged);
    return TPackError::None;
  }

private:
  TEntryCursor FCursor;
};

// Decodes one raw LZMA stream of streamSize bytes into exactly total bytes.
TPackError DecodeStream(const uint8_t props[5], uint64_t streamSize, uint64_t total, IPackSource& source,
                        IStreamOutput& output, const TPackAllocator& allocator) {
  TDecoderAlloc alloc = {{DecoderAlloc, DecoderFree}, &allocator};
  CLzmaDec decoder;
  LzmaDec_Construct(&decoder);
  // Allocates the probability tables alone. The window is supplied below, so it can be smaller
  // than the dictionary the properties name.
  if (LzmaDec_AllocateProbs(&decoder, props, 5, &alloc.Base) != SZ_OK) return TPackError::Memory;
  // The window need not be larger than everything there is to unpack: no match reaches
  // further back than the first byte.
  uint64_t window = PackDictionarySize(props);
  // A dictionary of 64 MiB for a stream that unpacks to 3 MiB thus takes a window of 3 MiB.
  if (total < window) window = total;
  if (window == 0) window = 1;
  decoder.dic = static_cast<Byte*>(allocator.Alloc(static_cast<size_t>(window)));
  static const size_t kInput = 1 << 16;
  uint8_t* input = static_cast<uint8_t*>(allocator.Alloc(kInput));
  // Both allocations are tried before either is tested, so the cleanup at the end serves every
  // outcome from here on.
  TPackError result = decoder.dic == nullptr || input == nullptr ? TPackError::Memory : TPackError::None;
  decoder.dicBufSize = static_cast<SizeT>(window);
  if (result == TPackError::None) LzmaDec_Init(&decoder);

  size_t inPos = 0, inSize = 0;
  // unread counts stream bytes not yet fetched from the source, done the bytes decoded so far.
  uint64_t unread = streamSize, done = 0;
  while (result == TPackError::None && done < total) {
    if (inPos == inSize && unread > 0) {
      size_t got = 0;
      // Never asks for more than is left of this stream, as another may follow in the same source.
      // For 100000 bytes, full reads are 65536 and then 34464.
      if (!source.Read(input, unread < kInput ? static_cast<size_t>(unread) : kInput, got)) {
        result = TPackError::Read;
        break;
      }
      if (got == 0) {
        result = TPackError::Damaged;
        break;
      }
      inPos = 0;
      inSize = got;
      unread -= got;
    }
    // The window is full and its bytes have been passed on, so writing starts over at the front.
    // Older bytes stay available to matches until they are overwritten.
    if (decoder.dicPos == decoder.dicBufSize) decoder.dicPos = 0;
    const SizeT before = decoder.dicPos;
    const uint64_t left = total - done;
    // Stops at the window's end or at total, whichever comes first. With a window of 4096, dicPos
    // 4000 and 50 bytes left, the limit is 4050; with 5000 left it is 4096 and the next round
    // wraps.
    const SizeT limit = decoder.dicBufSize - before < left ? decoder.dicBufSize : before + static_cast<SizeT>(left);
    SizeT consumed = inSize - inPos;
    ELzmaStatus status;
    // consumed goes in as the bytes available and comes out as the bytes taken. LZMA_FINISH_ANY is
    // used because the limit is often just the window's end, not the stream's.
    if (LzmaDec_DecodeToDic(&decoder, limit, input + inPos, &consumed, LZMA_FINISH_ANY, &status) != SZ_OK) {
      result = TPackError::Damaged;
      break;
    }
    inPos += consumed;
    const size_t produced = decoder.dicPos - before;
    done += produced;
    result = output.Put(decoder.dic + before, produced);
    // Nothing decoded and nothing taken: the stream ended (or its end mark came) before
    // everything was there.
    if (result == TPackError::None && produced == 0 && consumed == 0 &&
        (unread == 0 || status == LZMA_STATUS_FINISHED_WITH_MARK))
      result = TPackError::Damaged;
  }
  if (input != nullptr) allocator.Free(input);
  if (decoder.dic != nullptr) allocator.Free(decoder.dic);
  // The window came straight from the allocator and was freed above; LzmaDec_FreeProbs releases
  // only the probability tables.
  decoder.dic = nullptr;
  LzmaDec_FreeProbs(&decoder, &alloc.Base);
  return result;
}

}  // namespace

TPackError DecodePackFirst(const TPackHeader& header, IPackSource& source, IPackSink& sink,
                           const TPackAllocator& allocator, uint8_t** tableOut) {
  *tableOut = nullptr;
  uint8_t* table = static_cast<uint8_t*>(allocator.Alloc(static_cast<size_t>(header.TableSize)));
  if (table == nullptr) return TPackError::Memory;
  TPackError result;
  {
    // The block ends the output, and with it the cursor that points into the table, before the
    // table is freed.
    TFirstOutput output(header, table, sink, allocator);
    result = DecodeStream(header.Props, header.StreamSize, header.TableSize + header.FirstUnpacked, source, output,
                          allocator);
  }
  if (result == TPackError::None) {
    *tableOut = table;
  } else {
    allocator.Free(table);
  }
  return result;
}

TPackError DecodePackRest(const TPackHeader& header, const uint8_t* table, IPackSource& source, IPackSink& sink,
                          const TPackAllocator& allocator) {
  TRestOutput output(header, table, sink, allocator);
  // Has to come before any bytes, since it opens the first file; without it the cursor would take
  // the first byte as damage.
  TPackError result = output.Start();
  const uint64_t total = header.UnpackedSize - header.FirstUnpacked;
  // With no file bytes left the source is not read at all; Start has already passed on the
  // remaining folders and empty files.
  if (result == TPackError::None && total > 0)
    result = DecodeStream(header.RestProps, header.RestStreamSize, total, source, output, allocator);
  return result;
}

TPackError DecodePack(const TPackHeader& header, IPackSource& source, IPackSink& sink,
                      const TPackAllocator& allocator, uint8_t** tableOut) {
  if (tableOut != nullptr) *tableOut = nullptr;
  uint8_t* table = nullptr;
  TPackError result = DecodePackFirst(header, source, sink, allocator, &table);
  if (result == TPackError::None) result = DecodePackRest(header, table, source, sink, allocator);
  if (result == TPackError::None && tableOut != nullptr) {
    *tableOut = table;
  } else if (table != nullptr) {
    // Reached when the rest failed or the caller did not want the table. After an error in
    // DecodePackFirst the table is null, so it is not freed twice.
    allocator.Free(table);
  }
  return result;
}
