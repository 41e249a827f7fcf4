// The start code of a program that the packer compressed in place. The loader maps the
// program with its compressed sections empty and runs BootStart, which decodes them from the
// section ".tvkpack", checks what it decoded, applies the relocations for the base the
// program was loaded at, resolves the program's imports (from the system folder), restores
// the sections' protections, hands the thread-local callbacks to the loader and calls them,
// then jumps to the program's own entry point. Everything it needs lies in uncompressed
// sections of its own (this file and the LZMA decoder, renamed to ".boot" when built): it
// calls nothing else of the program and KERNEL32 only through the small import table the
// packer wrote for it. No C run-time, no exceptions, no static data.
#include <windows.h>

#include "BootInfo.h"
#include "LzmaDec.h"

extern "C" uint8_t __ImageBase[];
extern "C" int BootStart();

namespace {

struct TBootKernel {
  HMODULE(WINAPI* LoadLibraryA)(LPCSTR);
  FARPROC(WINAPI* GetProcAddress)(HMODULE, LPCSTR);
  LPVOID(WINAPI* VirtualAlloc)(LPVOID, SIZE_T, DWORD, DWORD);
  BOOL(WINAPI* VirtualFree)(LPVOID, SIZE_T, DWORD);
  BOOL(WINAPI* VirtualProtect)(LPVOID, SIZE_T, DWORD, PDWORD);
  BOOL(WINAPI* FlushInstructionCache)(HANDLE, LPCVOID, SIZE_T);
  UINT(WINAPI* GetSystemDirectoryA)(LPSTR, UINT);
  void(WINAPI* ExitProcess)(UINT);
  HANDLE(WINAPI* CreateThread)(LPSECURITY_ATTRIBUTES, SIZE_T, LPTHREAD_START_ROUTINE, LPVOID, DWORD, LPDWORD);
  DWORD(WINAPI* WaitForSingleObject)(HANDLE, DWORD);
  BOOL(WINAPI* CloseHandle)(HANDLE);
  HMODULE(WINAPI* LoadLibraryExA)(LPCSTR, HANDLE, DWORD);
};

const unsigned kMostSections = 32;

// The system folder's DLL of that name (KnownDLLs or not, never one beside the program).
HMODULE SystemLibrary(const TBootKernel& k, const char* name) {
  char path[MAX_PATH + 64];
  UINT n = k.GetSystemDirectoryA(path, MAX_PATH);
  if (n == 0 || n >= MAX_PATH) return nullptr;
  path[n++] = '\\';
  for (const char* p = name; *p; ++p) {
    if (n >= sizeof path - 1) return nullptr;
    path[n++] = *p;
  }
  path[n] = 0;
  return k.LoadLibraryA(path);
}

// The DLLs the program needs first, loaded while the main thread decodes it, each by its
// name from the system folder: the one the program's manifest names where it names one (the
// common controls' version 6), as the program itself will load it. Whatever fails to load
// here (a system without that search) is the program's own affair later.
struct TWarm {
  const TBootKernel* Kernel;
  const char* Names;
};
DWORD WINAPI WarmLibraries(LPVOID param) {
  const TWarm& warm = *static_cast<const TWarm*>(param);
  for (const char* name = warm.Names; *name;) {
    warm.Kernel->LoadLibraryExA(name, nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
    while (*name) ++name;
    ++name;
  }
  return 0;
}

// Every later DLL load searches the system folder only (Windows 8 and later, Vista or 7 with
// update KB2533623); false where the system cannot do that.
bool RestrictDllSearch(const TBootKernel& k) {
  typedef BOOL(WINAPI * SetDefaultDllDirectoriesFn)(DWORD);
  HMODULE kernel = SystemLibrary(k, "kernel32.dll");
  auto set = kernel ? reinterpret_cast<SetDefaultDllDirectoriesFn>(reinterpret_cast<void*>(
                          k.GetProcAddress(kernel, "SetDefaultDllDirectories")))
                    : nullptr;
  return set && set(LOAD_LIBRARY_SEARCH_SYSTEM32);
}

// The program cannot start: the file is damaged (what the archive's check would say of it).
[[noreturn]] void Fail(const TBootKernel& k) {
  typedef int(WINAPI * MessageBoxFn)(HWND, LPCWSTR, LPCWSTR, UINT);
  if (HMODULE user = SystemLibrary(k, "user32.dll")) {
    if (auto box = reinterpret_cast<MessageBoxFn>(reinterpret_cast<void*>(k.GetProcAddress(user, "MessageBoxW"))))
      box(nullptr, L"安装程序已损坏或不完整，无法安装。\n请重新获取安装程序后再试。", L"Tavrick 安装程序",
          MB_OK | MB_ICONERROR | MB_SETFOREGROUND);
  }
  k.ExitProcess(2);
  for (;;) {
  }
}

// The decoder's allocator, with the functions it allocates with (no static data here: the
// start code's sections are read-only).
struct TBootAlloc {
  ISzAlloc Base;
  const TBootKernel* Kernel;
};
void* BootAlloc(void* self, size_t size) {
  const TBootKernel& k = *reinterpret_cast<const TBootAlloc*>(self)->Kernel;
  return k.VirtualAlloc(nullptr, size, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);
}
void BootRelease(void* self, void* block) {
  const TBootKernel& k = *reinterpret_cast<const TBootAlloc*>(self)->Kernel;
  if (block) k.VirtualFree(block, 0, MEM_RELEASE);
}

// The x86 branch filter undone over a whole section, position by position from the first.
void Unfilter(uint8_t* data, uint32_t size) {
  for (uint32_t p = 0; p + 5 <= size; ++p) {
    uint8_t* q = data + p;
    if ((q[0] == 0xE8 || q[0] == 0xE9) && (q[4] == 0x00 || q[4] == 0xFF)) {
      uint32_t v = uint32_t(q[1]) | (uint32_t(q[2]) << 8) | (uint32_t(q[3]) << 16) | (uint32_t(q[4]) << 24);
      v = (v - (p + 5)) & 0x1FFFFFFu;
      if (v & 0x1000000u) v |= 0xFE000000u;
      q[1] = uint8_t(v);
      q[2] = uint8_t(v >> 8);
      q[3] = uint8_t(v >> 16);
      q[4] = uint8_t(v >> 24);
    }
  }
}

uint32_t Fnv(const uint8_t* data, uint32_t size) {
  uint32_t h = 2166136261u;
  for (uint32_t i = 0; i < size; ++i) h = (h ^ data[i]) * 16777619u;
  return h;
}

bool ResolveImports(const TBootKernel& k, uint8_t* base, uint32_t importRva) {
  if (importRva == 0) return true;
  for (auto* d = reinterpret_cast<IMAGE_IMPORT_DESCRIPTOR*>(base + importRva); d->Name; ++d) {
    HMODULE dll = SystemLibrary(k, reinterpret_cast<const char*>(base + d->Name));
    if (!dll) return false;
    auto* iat = reinterpret_cast<IMAGE_THUNK_DATA*>(base + d->FirstThunk);
    auto* names = reinterpret_cast<IMAGE_THUNK_DATA*>(base + (d->OriginalFirstThunk ? d->OriginalFirstThunk : d->FirstThunk));
    for (; names->u1.AddressOfData; ++names, ++iat) {
      const char* what;
      if (IMAGE_SNAP_BY_ORDINAL(names->u1.Ordinal))
        what = reinterpret_cast<const char*>(static_cast<uintptr_t>(IMAGE_ORDINAL(names->u1.Ordinal)));
      else
        what = reinterpret_cast<IMAGE_IMPORT_BY_NAME*>(base + names->u1.AddressOfData)->Name;
      FARPROC f = k.GetProcAddress(dll, what);
      if (!f) return false;
      iat->u1.Function = reinterpret_cast<uintptr_t>(f);
    }
  }
  return true;
}

}  // namespace

// Where the packer finds the start code's entry point.
extern "C" const uintptr_t BootMarker[3] = {BOOT_MAGIC, BOOT_MAGIC2, reinterpret_cast<uintptr_t>(&BootStart)};

extern "C" int BootStart() {
  uint8_t* const base = __ImageBase;
  auto* nt = reinterpret_cast<IMAGE_NT_HEADERS*>(base + reinterpret_cast<const IMAGE_DOS_HEADER*>(base)->e_lfanew);
  auto* section = IMAGE_FIRST_SECTION(nt);
  const TBootInfo* info = nullptr;
  for (unsigned i = 0; i < nt->FileHeader.NumberOfSections; ++i) {
    const char* want = BOOT_SECTION_NAME;
    unsigned j = 0;
    while (j < 8 && want[j] && section[i].Name[j] == static_cast<BYTE>(want[j])) ++j;
    if (want[j] == 0 && (j == 8 || section[i].Name[j] == 0)) info = reinterpret_cast<const TBootInfo*>(base + section[i].VirtualAddress);
  }
  if (!info || info->Magic != BOOT_INFO_MAGIC || info->SectionCount > kMostSections) return 2;
  const TBootKernel& k = *reinterpret_cast<const TBootKernel*>(base + info->KernelRva);
  const auto* sections = reinterpret_cast<const TBootSection*>(info + 1);

  // The loading of the DLLs the program needs first (the window system's, which take the
  // longest) starts now, in parallel with the decoding: only where every later load, those
  // of the system's own DLLs too, can first be restricted to the system folder (the program
  // itself restricts the search as its first step, but that comes after the decoding).
  TWarm warm = {&k, info->WarmRva ? reinterpret_cast<const char*>(base + info->WarmRva) : nullptr};
  HANDLE warming = warm.Names && RestrictDllSearch(k)
                       ? k.CreateThread(nullptr, 0, WarmLibraries, &warm, 0, nullptr)
                       : nullptr;

  // Decode everything into a buffer of its own first: nothing of the program is touched
  // until what was decoded is known to be whole.
  TBootAlloc boot = {{BootAlloc, BootRelease}, &k};
  ISzAlloc& alloc = boot.Base;
  auto* decoded = static_cast<uint8_t*>(k.VirtualAlloc(nullptr, info->DecodedSize, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE));
  if (!decoded) Fail(k);
  CLzmaDec lzma;
  LzmaDec_Construct(&lzma);
  if (LzmaDec_AllocateProbs(&lzma, info->Props, LZMA_PROPS_SIZE, &alloc) != SZ_OK) Fail(k);
  lzma.dic = decoded;
  lzma.dicBufSize = info->DecodedSize;
  LzmaDec_Init(&lzma);
  SizeT inSize = info->BlobSize;
  ELzmaStatus status;
  const SRes res = LzmaDec_DecodeToDic(&lzma, info->DecodedSize, base + info->BlobRva, &inSize, LZMA_FINISH_END, &status);
  LzmaDec_FreeProbs(&lzma, &alloc);
  if (res != SZ_OK || lzma.dicPos != info->DecodedSize || Fnv(decoded, info->DecodedSize) != info->DecodedSum) Fail(k);

  // The sections, writable while they are filled; the loader's protections back afterwards.
  DWORD protect[kMostSections];
  const uint8_t* from = decoded;
  for (unsigned i = 0; i < info->SectionCount; ++i) {
    uint8_t* to = base + sections[i].Rva;
    if (!k.VirtualProtect(to, sections[i].Size, PAGE_READWRITE, &protect[i])) Fail(k);
    for (uint32_t b = 0; b < sections[i].Size; ++b) to[b] = from[b];
    if (sections[i].Flags & BOOT_FILTERED) Unfilter(to, sections[i].Size);
    from += sections[i].Size;
  }

  // The program's absolute addresses, for the base it was loaded at (the loader relocated
  // only the uncompressed sections).
  const uintptr_t linkBase = static_cast<uintptr_t>(
      (static_cast<uint64_t>(info->LinkBaseHigh) << 32) | info->LinkBaseLow);
  const uintptr_t delta = reinterpret_cast<uintptr_t>(base) - linkBase;
  if (delta != 0) {
    const uint8_t* p = decoded + info->RelocOffset;
    const uint8_t* const end = decoded + info->DecodedSize;
    uint32_t rva = 0;
    for (uint32_t r = 0; r < info->RelocCount; ++r) {
      uint32_t step = 0;
      for (unsigned shift = 0;; shift += 7) {
        if (p >= end || shift > 28) Fail(k);
        step |= uint32_t(*p & 0x7F) << shift;
        if (!(*p++ & 0x80)) break;
      }
      rva += step;
      if (rva > nt->OptionalHeader.SizeOfImage - sizeof(uintptr_t)) Fail(k);
      *reinterpret_cast<uintptr_t*>(base + rva) += delta;
    }
  }
  k.VirtualFree(decoded, 0, MEM_RELEASE);

  if (!ResolveImports(k, base, info->ImportRva)) Fail(k);
  for (unsigned i = 0; i < info->SectionCount; ++i) {
    DWORD old;
    k.VirtualProtect(base + sections[i].Rva, sections[i].Size, protect[i], &old);
  }
  k.FlushInstructionCache(reinterpret_cast<HANDLE>(-1), nullptr, 0);

  // The loading thread ends before the program's thread-local callbacks are handed to the
  // loader: they never see a thread that began before them.
  if (warming) {
    k.WaitForSingleObject(warming, INFINITE);
    k.CloseHandle(warming);
  }

  // The thread-local callbacks: from now on the loader calls them for every thread; this
  // thread's start is called here, as the loader would have before the entry point.
  if (info->CallbackCount) {
    auto* oldCallbacks = reinterpret_cast<PIMAGE_TLS_CALLBACK*>(base + info->OldCallbacksRva);
    auto* newCallbacks = reinterpret_cast<PIMAGE_TLS_CALLBACK*>(base + info->NewCallbacksRva);
    for (uint32_t i = 0; i < info->CallbackCount; ++i) newCallbacks[i] = oldCallbacks[i];
    for (uint32_t i = 0; i < info->CallbackCount && newCallbacks[i]; ++i) newCallbacks[i](base, DLL_PROCESS_ATTACH, nullptr);
  }
  typedef int (*EntryFn)();
  return reinterpret_cast<EntryFn>(reinterpret_cast<void*>(base + info->EntryRva))();
}

// What the decoder and this file call for copies, kept here (the C library's are in the
// compressed sections).
extern "C" void* BootCopy(void* to, const void* from, size_t size) {
  volatile uint8_t* d = static_cast<uint8_t*>(to);
  const uint8_t* s = static_cast<const uint8_t*>(from);
  for (size_t i = 0; i < size; ++i) d[i] = s[i];
  return to;
}
extern "C" void* BootFill(void* to, int value, size_t size) {
  volatile uint8_t* d = static_cast<uint8_t*>(to);
  for (size_t i = 0; i < size; ++i) d[i] = static_cast<uint8_t>(value);
  return to;
}
