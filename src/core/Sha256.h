// SHA-256 (FIPS 180-4), self-contained: no allocation, no exceptions, no library, so that every
// program of the product can use it, the smallest included, and the same digest comes out on
// both platform families (the 9x family's crypto providers have no SHA-256).
#pragma once

#include <cstddef>
#include <cstdint>

class TSha256 {
public:
  static const size_t kDigestSize = 32;

  TSha256();
  void Update(const void* data, size_t size);
  // Writes the digest and leaves the object to be reset before further use.
  void Final(uint8_t digest[kDigestSize]);
  void Reset();

  // The digest of one block of memory.
  static void Digest(const void* data, size_t size, uint8_t digest[kDigestSize]);

private:
  void Compress(const uint8_t* block);

  uint32_t FState[8];
  uint64_t FLength;  // bytes taken so far
  uint8_t FBuffer[64];
  size_t FFill;
};
