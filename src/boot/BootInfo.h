// What the packer writes into the section ".tvkpack" of a program it compresses in place, and
// the program's start code (Boot.cpp) reads: where the compressed sections go, the original
// entry point, imports and thread-local callbacks, and the relocations to apply. Fixed-width
// fields only: the packer is a 64-bit Linux program, the reader a 32- or 64-bit Windows one.
#pragma once

#include <stdint.h>

// The marker in the start code that names its entry point for the packer:
// {kBootMagic, kBootMagic2, address of BootStart}.
#define BOOT_MAGIC 0x4B565442u   // "BTVK"
#define BOOT_MAGIC2 0x32544F4Fu  // "OOT2": the start code and the information it reads, this version
#define BOOT_INFO_MAGIC 0x4F464E49u  // "INFO"
#define BOOT_SECTION_NAME ".tvkpack"

// Flags of a section in the compressed data.
#define BOOT_FILTERED 1u  // through the x86 branch filter

struct TBootSection {
  uint32_t Rva, Size, Flags;
};

struct TBootInfo {
  uint32_t Magic;
  uint32_t SectionCount;      // TBootSection entries after this header
  uint32_t EntryRva;          // the program's own entry point
  uint32_t ImportRva;         // its import directory, resolved by the start code
  uint32_t OldCallbacksRva;   // its thread-local callbacks (0 when none)
  uint32_t NewCallbacksRva;   // the array the loader reads, filled by the start code
  uint32_t CallbackCount;
  uint32_t KernelRva;         // the few KERNEL32 functions the start code calls, in TBootKernel order
  uint32_t BlobRva, BlobSize; // the compressed data in the image
  uint32_t DecodedSize;       // the sections' bytes, then the relocation list
  uint32_t DecodedSum;        // FNV-1a of the decoded bytes
  uint32_t RelocOffset;       // where the relocation list starts in the decoded bytes
  uint32_t RelocCount;        // relocations to apply (each a LEB128 distance from the last)
  uint32_t LinkBaseLow, LinkBaseHigh;  // the base the program was linked for
  uint32_t WarmRva;           // system DLL names, each ended by a zero byte, then an empty
                              // one: loaded in this order on a thread of their own while the
                              // program is decoded, with the DLL search restricted to the
                              // system folder first, a head start for the program (0: none)
  uint8_t Props[5];           // the LZMA properties
  uint8_t Reserved[3];
};

// The names of the KERNEL32 functions of the start code, in the order of its table.
#define BOOT_KERNEL_NAMES                                                             \
  "LoadLibraryA", "GetProcAddress", "VirtualAlloc", "VirtualFree", "VirtualProtect", \
      "FlushInstructionCache", "GetSystemDirectoryA", "ExitProcess", "CreateThread",  \
      "WaitForSingleObject", "CloseHandle", "LoadLibraryExA"
#define BOOT_KERNEL_COUNT 12
