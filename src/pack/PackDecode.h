// Unpacking a packed installer's stream: the LZMA decoder (Debian's LZMA SDK sources) fed from
// a source and handing each entry to a sink in table order. No exceptions and no allocation
// but the decoder's own, through the allocator given, so the stub can use it as it is.
#pragma once

#include <cstddef>
#include <cstdint>

#include "PackFormat.h"

// The compressed stream, read from its first byte on.
class IPackSource {
public:
  // Reads up to size bytes; false on a read error. got 0 with true: no more bytes.
  virtual bool Read(uint8_t* buffer, size_t size, size_t& got) = 0;

protected:
  ~IPackSource() = default;
};

// Where the entries go. Any false stops the decoding with TPackError::Write.
class IPackSink {
public:
  virtual bool Folder(const TPackEntry& entry) = 0;
  virtual bool BeginFile(const TPackEntry& entry) = 0;
  virtual bool Write(const uint8_t* data, size_t size) = 0;
  virtual bool EndFile() = 0;

protected:
  ~IPackSink() = default;
};

struct TPackAllocator {
  void* (*Alloc)(size_t size);
  void (*Free)(void* block);
};

// Decodes the first stream (header.StreamSize bytes of source): first the entry table, which
// is checked whole (CheckPackTable) before the sink sees a single entry, then the first
// entries' files into the sink. Damaged when the stream ends early, holds more than the
// table says, or is no valid LZMA data. The decoded table (header.TableSize bytes, from the
// allocator) is handed over to the caller, who frees it; it is null on an error.
TPackError DecodePackFirst(const TPackHeader& header, IPackSource& source, IPackSink& sink,
                           const TPackAllocator& allocator, uint8_t** table);

// Decodes the rest stream (header.RestStreamSize bytes of source) into the entries after the
// first ones, with the table DecodePackFirst gave.
TPackError DecodePackRest(const TPackHeader& header, const uint8_t* table, IPackSource& source,
                          IPackSink& sink, const TPackAllocator& allocator);

// Both streams, one after the other in the source. With table given, the decoded table is
// handed over as by DecodePackFirst.
TPackError DecodePack(const TPackHeader& header, IPackSource& source, IPackSink& sink,
                      const TPackAllocator& allocator, uint8_t** table = nullptr);
