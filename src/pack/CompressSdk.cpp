// CompressLzma with the LZMA SDK's encoder (Debian's lzma-dev sources), for setuppack.exe:
// Debian has no liblzma for the Windows compilers. Single-threaded.
#include <cstdlib>

#include "LzmaEnc.h"
#include "PackWriter.h"

namespace {

void* SdkAlloc(void*, size_t size) { return std::malloc(size); }
void SdkFree(void*, void* block) { std::free(block); }
ISzAlloc gAlloc = {SdkAlloc, SdkFree};

// Base stands first because the SDK calls back with its address alone; at offset zero that is also
// the address of the whole struct, which the cast in ReadIn relies on. TOutStream works the same
// way.
struct TInStream {
  ISeqInStream Base;
  IPackInput* Input;
};
// size comes in as the room in buffer and goes back as the bytes read; zero with SZ_OK tells the
// encoder that the input has ended.
SRes ReadIn(void* self, void* buffer, size_t* size) {
  IPackInput* input = static_cast<TInStream*>(self)->Input;
  *size = input->Read(static_cast<uint8_t*>(buffer), *size);
  return input->Failed() ? SZ_ERROR_READ : SZ_OK;
}

struct TOutStream {
  ISeqOutStream Base;
  IPackOutput* Output;
};
// The encoder takes a count below size as a write error, so a failed Write returns 0.
size_t WriteOut(void* self, const void* data, size_t size) {
  return static_cast<TOutStream*>(self)->Output->Write(static_cast<const uint8_t*>(data), size) ? size : 0;
}

}  // namespace

bool CompressLzma(int level, uint64_t total, IPackInput& input, IPackOutput& output,
                  uint8_t props[5], std::string& error) {
  CLzmaEncHandle encoder = LzmaEnc_Create(&gAlloc);
  if (encoder == nullptr) {
    error = "the LZMA encoder cannot start (memory)";
    return false;
  }
  CLzmaEncProps settings;
  LzmaEncProps_Init(&settings);
  settings.level = level;
  LzmaEncProps_Normalize(&settings);
  // Normalize must run first, as it fills dictSize from the level. A total of 1000 gives 4096;
  // 100000 gives 100000 if the level's dictionary is larger.
  if (total < settings.dictSize) settings.dictSize = total < 4096 ? 4096 : static_cast<UInt32>(total);
  SizeT propsSize = 5;
  SRes result = LzmaEnc_SetProps(encoder, &settings);
  if (result == SZ_OK) result = LzmaEnc_WriteProperties(encoder, props, &propsSize);
  TInStream in = {{ReadIn}, &input};
  TOutStream out = {{WriteOut}, &output};
  if (result == SZ_OK) result = LzmaEnc_Encode(encoder, &out.Base, &in.Base, nullptr, &gAlloc, &gAlloc);
  LzmaEnc_Destroy(encoder, &gAlloc, &gAlloc);
  // After a failed read the result is false too, but error stays as it was.
  if (result != SZ_OK && !input.Failed()) error = "the LZMA encoder failed (" + std::to_string(result) + ")";
  return result == SZ_OK;
}
