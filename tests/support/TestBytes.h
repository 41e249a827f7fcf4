// Byte helpers shared by the tests: buffers as text, and bytes as a readable list.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

inline std::string AsText(const uint8_t* bytes, size_t count) {
  return std::string(reinterpret_cast<const char*>(bytes), count);
}

// Bytes written as a readable list in failure messages: "01 02 ff".
inline std::string HexDump(const std::string& bytes) {
  static const char kDigits[] = "0123456789abcdef";
  std::string out;
  for (unsigned char b : bytes) {
    if (!out.empty()) out += ' ';
    out += kDigits[b >> 4];
    out += kDigits[b & 15];
  }
  return out;
}
