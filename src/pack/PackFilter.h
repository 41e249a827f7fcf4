// The x86 branch filter: the 32-bit relative address after each E8 (call) and E9 (jump)
// byte made absolute, so that every call of one function carries the same four bytes and
// the compressor finds them again. Only addresses within 16 MiB either way are converted,
// and they stay within that range, which makes the conversion its own test on the way back.
//
// The packer converts a whole file from its last position to its first; the decoder undoes
// the positions from the first to the last as the bytes come, which reverses exactly the
// same steps whatever bytes a conversion overlaps. No allocation, no exceptions.
#pragma once

#include <cstddef>
#include <cstdint>

// Converts a whole file in place (the packer).
void X86FilterEncode(uint8_t* data, size_t size);

// Undoes the conversion of a file as its bytes come, in pieces of any size.
class TX86Unfilter {
public:
  // Takes the next bytes and hands the ones that are final to put (at most kRoom at a time);
  // false when put refuses.
  template <typename Put>
  bool Write(const uint8_t* data, size_t size, Put put) {
    while (size > 0) {
      size_t n = kRoom - FHeld;
      if (n > size) n = size;
      for (size_t i = 0; i < n; ++i) FBuffer[FHeld + i] = data[i];
      data += n;
      size -= n;
      FHeld += n;
      if (FHeld <= 4) continue;
      // Every position with its four bytes here is undone; a byte is final once the four
      // positions before it are, so the last four wait for what comes next.
      Undo(FBuffer, FHeld, FDone);
      const size_t ready = FHeld - 4;
      if (!put(FBuffer, ready)) return false;
      for (size_t i = 0; i < 4; ++i) FBuffer[i] = FBuffer[ready + i];
      FHeld = 4;
      FDone += ready;
    }
    return true;
  }
  // The file's last bytes, which no conversion can start in.
  template <typename Put>
  bool Finish(Put put) {
    const size_t held = FHeld;
    FHeld = 0;
    FDone = 0;
    return held == 0 || put(FBuffer, held);
  }

  static const size_t kRoom = 1 << 16;

private:
  // Undoes the positions 0 .. size - 5 of buffer, whose first byte is at offset in the file.
  static void Undo(uint8_t* buffer, size_t size, uint64_t offset);

  uint8_t FBuffer[kRoom];
  size_t FHeld = 0;
  uint64_t FDone = 0;
};
