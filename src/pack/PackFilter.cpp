#include "PackFilter.h"

namespace {

// An E8 or E9 byte followed by an address within 16 MiB either way (its high byte 00 or
// FF): what the filter converts, before and after (the conversion keeps both).
inline bool Converts(const uint8_t* p) {
  return (p[0] == 0xE8 || p[0] == 0xE9) && (p[4] == 0x00 || p[4] == 0xFF);
}

inline uint32_t Get32(const uint8_t* p) {
  return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

// The address plus or minus the position of the next instruction, kept within 16 MiB either
// way (25 bits, the sign carried into the high byte).
inline void Shift(uint8_t* p, uint32_t by) {
  uint32_t v = (Get32(p) + by) & 0x1FFFFFFu;
  if (v & 0x1000000u) v |= 0xFE000000u;
  for (int i = 0; i < 4; ++i) p[i] = uint8_t(v >> (8 * i));
}

}  // namespace

void X86FilterEncode(uint8_t* data, size_t size) {
  if (size < 5) return;
  for (size_t p = size - 5 + 1; p-- > 0;) {
    if (Converts(data + p)) Shift(data + p + 1, uint32_t(p + 5));
  }
}

void TX86Unfilter::Undo(uint8_t* buffer, size_t size, uint64_t offset) {
  for (size_t p = 0; p + 5 <= size; ++p) {
    if (Converts(buffer + p)) Shift(buffer + p + 1, 0u - uint32_t(offset + p + 5));
  }
}
