/*
 * Rewrites a Windows program so that most of its contents are stored compressed and its start code
 * unpacks them in memory. SqueezeProgram parses the PE headers and decides which sections must
 * stay readable for the loader. It gathers the others, with their relocations, into one block,
 * compresses that through the memory input and output, and appends a section holding the block and
 * what the start code needs. Sections keep their addresses, so the code needs no relinking. The
 * caller's image is replaced only at the very end.
 */
#include "Squeeze.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "../boot/BootInfo.h"
#include "PackFilter.h"
#include "PackFormat.h"
#include "PackWriter.h"

namespace {

const uint32_t kCode = 0x00000020, kExecute = 0x20000000, kInitialized = 0x00000040,
               kRead = 0x40000000, kWrite = 0x80000000;
// Data directories.
enum { kImport = 1, kResource = 2, kException = 3, kSecurity = 4, kReloc = 5, kDebug = 6,
       kTls = 9, kLoadConfig = 10, kBound = 11, kIat = 12, kClr = 14 };

struct TSection {
  // Names in the file may fill all eight bytes without a closing zero; the ninth byte supplies one
  // for strcmp.
  char Name[9] = {};
  uint32_t VirtualSize, Rva, RawSize, Raw, Flags;
  bool Kept = false;
};

// Overwrites four bytes that must already exist, lowest first, as PE fields are stored.
void Set32(std::string& s, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) s[at + i] = static_cast<char>(v >> (8 * i));
}
void Set16(std::string& s, size_t at, uint16_t v) {
  s[at] = static_cast<char>(v);
  s[at + 1] = static_cast<char>(v >> 8);
}
void Put32(std::string& s, uint32_t v) {
  s.append(4, '\0');
  Set32(s, s.size() - 4, v);
}
void PutPointer(std::string& s, uint64_t v, bool wide) {
  Put32(s, static_cast<uint32_t>(v));
  if (wide) Put32(s, static_cast<uint32_t>(v >> 32));
}
// Rounds up to a multiple of a, which must not be zero: 0x1234 to 0x200 gives 0x1400.
uint32_t AlignUp(uint32_t v, uint32_t a) { return (v + a - 1) / a * a; }

class TMemoryInput : public IPackInput {
public:
  explicit TMemoryInput(const std::string& data) : FData(data) {}
  size_t Read(uint8_t* buffer, size_t size) override {
    // At the end the minimum is 0, which is the input's sign that nothing follows.
    const size_t n = std::min(size, FData.size() - FAt);
    memcpy(buffer, FData.data() + FAt, n);
    FAt += n;
    return n;
  }
  bool Failed() const override { return false; }

private:
  const std::string& FData;
  size_t FAt = 0;
};

class TMemoryOutput : public IPackOutput {
public:
  bool Write(const uint8_t* data, size_t size) override {
    Data.append(reinterpret_cast<const char*>(data), size);
    return true;
  }
  std::string Data;
};

// The 32-bit FNV-1a hash: xor before multiply, with overflow wrapping as intended.
uint32_t Fnv(const std::string& data) {
  uint32_t h = 2166136261u;
  for (unsigned char c : data) h = (h ^ c) * 16777619u;
  return h;
}

// The base relocation table in the loader's form: a block per 4 KiB page.
std::string RelocTable(const std::vector<uint32_t>& rvas, uint16_t type) {
  // Expects sorted addresses, as a block ends when the page changes. For type 3, 0x1004 and 0x1010
  // become entries 3004 and 3010 in a block of 12 bytes; 0x2008 opens a new block.
  std::string out;
  size_t i = 0;
  while (i < rvas.size()) {
    const uint32_t page = rvas[i] & ~0xFFFu;
    const size_t start = out.size();
    Put32(out, page);
    Put32(out, 0);
    for (; i < rvas.size() && (rvas[i] & ~0xFFFu) == page; ++i) {
      out.append(2, '\0');
      Set16(out, out.size() - 2, static_cast<uint16_t>((type << 12) | (rvas[i] & 0xFFF)));
    }
    // Blocks are kept at multiples of four bytes; the added zero entry has type 0, which the
    // loader skips. The size field set below includes it.
    if ((out.size() - start) % 4) out.append(2, '\0');
    Set32(out, start + 4, static_cast<uint32_t>(out.size() - start));
  }
  return out;
}

}  // namespace

bool SqueezeProgram(std::string& image, int level, bool& squeezed, std::string& error) {
  squeezed = false;
  const auto* p = reinterpret_cast<const uint8_t*>(image.data());
  auto fail = [&](const std::string& why) {
    error = "cannot compress the program: " + why;
    return false;
  };
  if (image.size() < 0x40 || p[0] != 'M' || p[1] != 'Z') return fail("no MZ header");
  const uint32_t pe = PackGet32(p + 0x3C);
  // The size test above keeps the subtraction from wrapping. The 24 bytes are the signature and
  // the file header behind it.
  if (pe > image.size() - 24 || memcmp(p + pe, "PE\0\0", 4) != 0) return fail("no PE header");
  const unsigned count = PackGet16(p + pe + 6);
  const uint32_t optSize = PackGet16(p + pe + 20);
  const size_t opt = pe + 24;
  const size_t table = opt + optSize;
  // Asks for one header more than there are sections, because the new section's header goes right
  // behind the last.
  if (table + 40ull * (count + 1) > image.size()) return fail("a truncated section table");
  std::vector<TSection> sections(count);
  int boot = -1;
  for (unsigned i = 0; i < count; ++i) {
    const uint8_t* s = p + table + 40u * i;
    TSection& t = sections[i];
    memcpy(t.Name, s, 8);
    t.VirtualSize = PackGet32(s + 8);
    t.Rva = PackGet32(s + 12);
    t.RawSize = PackGet32(s + 16);
    t.Raw = PackGet32(s + 20);
    t.Flags = PackGet32(s + 36);
    // Added in 64 bits, since the 32-bit sum of a damaged header could wrap and pass.
    if (t.RawSize && (uint64_t(t.Raw) + t.RawSize > image.size())) return fail(std::string("section ") + t.Name + " beyond the file");
    if (strcmp(t.Name, ".boot") == 0) boot = static_cast<int>(i);
    if (strcmp(t.Name, BOOT_SECTION_NAME) == 0) return fail("it is compressed already");
  }
  if (boot < 0) return true;  // no start code: left as it is
  const uint16_t magic = PackGet16(p + opt);
  // 0x20B marks the 64-bit optional header and 0x10B the 32-bit one; the field offsets and pointer
  // sizes below depend on it.
  const bool wide = magic == 0x20B;
  if (!wide && magic != 0x10B) return fail("an unknown optional header");
  const size_t dirs = opt + (wide ? 112 : 96);
  const uint32_t dirCount = PackGet32(p + dirs - 4);
  if (dirCount < 16 || dirs + 8 * 16 > table) return fail("too few data directories");
  auto dirRva = [&](int d) { return PackGet32(p + dirs + 8 * d); };
  auto dirSize = [&](int d) { return PackGet32(p + dirs + 8 * d + 4); };
  const uint64_t linkBase = wide ? (uint64_t(PackGet32(p + opt + 24)) | (uint64_t(PackGet32(p + opt + 28)) << 32))
                                 : PackGet32(p + opt + 28);
  const uint32_t sectionAlign = PackGet32(p + opt + 32), fileAlign = PackGet32(p + opt + 36);
  const uint32_t headersSize = PackGet32(p + opt + 60);
  if (fileAlign == 0 || sectionAlign == 0) return fail("no alignment");

  // Windows reads these structures itself while loading, before the start code could have refilled
  // their sections.
  if (dirSize(kLoadConfig) || dirSize(kClr)) return fail("it has a load configuration or .NET header");
  // The larger of the two sizes counts, so an address past the file's bytes but within the memory
  // is found too. The result points into sections and is null when no section fits.
  auto holding = [&](uint32_t rva) -> TSection* {
    for (TSection& t : sections)
      if (rva >= t.Rva && rva - t.Rva < std::max(t.VirtualSize, t.RawSize)) return &t;
    return nullptr;
  };

  // The start code's entry point, from its marker.
  const TSection& b = sections[boot];
  uint32_t bootEntry = 0;
  const size_t ptr = wide ? 8 : 4;
  // Searches in pointer-sized steps for two marker values, each in a pointer-sized slot, followed
  // by the entry's address. With a base of 0x400000, an address of 0x405010 gives 0x5010.
  for (uint32_t at = 0; at + 2 * ptr + ptr <= b.RawSize; at += static_cast<uint32_t>(ptr)) {
    const uint8_t* q = p + b.Raw + at;
    if (PackGet32(q) == BOOT_MAGIC && PackGet32(q + ptr) == BOOT_MAGIC2) {
      const uint64_t va = PackGet32(q + 2 * ptr) | (wide ? uint64_t(PackGet32(q + 2 * ptr + 4)) << 32 : 0);
      bootEntry = static_cast<uint32_t>(va - linkBase);
      break;
    }
  }
  // The entry must lie in the start code's own section: the other code sections are empty when the
  // program starts.
  if (bootEntry == 0 || holding(bootEntry) != &sections[boot]) return fail("no entry point in its start code");

  // What stays: the start code, the resources, the thread-local template, and what has no
  // bytes in the file.
  TSection* resources = dirSize(kResource) ? holding(dirRva(kResource)) : nullptr;
  sections[boot].Kept = true;
  // Icons, version data and the manifest are read from the file without the program running, so
  // they cannot be compressed.
  if (resources) resources->Kept = true;
  // The thread-local directory: its template's section stays; its callbacks are handed over
  // by the start code.
  const uint32_t tlsRva = dirSize(kTls) ? dirRva(kTls) : 0;
  // The template's start and end, the index and the callback list, all as absolute addresses
  // rather than relative ones.
  uint64_t tlsFields[4] = {};
  uint32_t tlsZero = 0, tlsFlags = 0, callbacksRva = 0, callbackCount = 0;
  if (tlsRva) {
    TSection* t = holding(tlsRva);
    if (!t || tlsRva - t->Rva + (wide ? 40u : 24u) > t->RawSize) return fail("its thread-local directory is outside the file");
    const uint8_t* d = p + t->Raw + (tlsRva - t->Rva);
    for (int i = 0; i < 4; ++i)
      tlsFields[i] = wide ? (uint64_t(PackGet32(d + 8 * i)) | (uint64_t(PackGet32(d + 8 * i + 4)) << 32)) : PackGet32(d + 4 * i);
    tlsZero = PackGet32(d + (wide ? 32 : 16));
    tlsFlags = PackGet32(d + (wide ? 36 : 20));
    // An empty template has no bytes for the loader to copy, so no section has to stay for it.
    if (tlsFields[1] > tlsFields[0]) {
      TSection* tmpl = holding(static_cast<uint32_t>(tlsFields[0] - linkBase));
      if (!tmpl) return fail("its thread-local template is outside the image");
      tmpl->Kept = true;
    }
    if (tlsFields[3]) {
      callbacksRva = static_cast<uint32_t>(tlsFields[3] - linkBase);
      TSection* c = holding(callbacksRva);
      if (!c || c->RawSize == 0) return fail("its thread-local callbacks are outside the file");
      // Counts callbacks up to the null pointer that ends the list, or to the end of the section's
      // bytes.
      for (uint32_t at = callbacksRva - c->Rva; at + ptr <= c->RawSize; at += static_cast<uint32_t>(ptr), ++callbackCount) {
        const uint8_t* q = p + c->Raw + at;
        if (PackGet32(q) == 0 && (!wide || PackGet32(q + 4) == 0)) break;
      }
    }
  }

  // The relocations: those in kept sections for the loader, the others for the start code.
  std::vector<uint32_t> loaderRelocs, bootRelocs;
  // The pointer-sized fixups: type 10 for 64 bits, type 3 for 32 bits.
  const uint16_t relocType = wide ? 10 : 3;
  if (dirSize(kReloc)) {
    TSection* r = holding(dirRva(kReloc));
    if (!r || dirRva(kReloc) - r->Rva + uint64_t(dirSize(kReloc)) > r->RawSize) return fail("its relocations are outside the file");
    const uint8_t* q = p + r->Raw + (dirRva(kReloc) - r->Rva);
    const uint8_t* end = q + dirSize(kReloc);
    while (q + 8 <= end) {
      const uint32_t page = PackGet32(q), size = PackGet32(q + 4);
      // A size under 8 could leave the loop standing still, and one beyond the end would read past
      // the table.
      if (size < 8 || size > uint32_t(end - q)) return fail("a damaged relocation block");
      for (uint32_t at = 8; at + 2 <= size; at += 2) {
        const uint16_t e = PackGet16(q + at);
        // Type 0 is padding that fills up a block.
        if ((e >> 12) == 0) continue;
        if ((e >> 12) != relocType) return fail("a relocation of type " + std::to_string(e >> 12));
        const uint32_t rva = page + (e & 0xFFF);
        // The Kept flags must be final by now. A fixup in an emptied section cannot go to the
        // loader: it would alter memory that the start code overwrites later.
        TSection* t = holding(rva);
        if (!t) return fail("a relocation outside the image");
        (t->Kept ? loaderRelocs : bootRelocs).push_back(rva);
      }
      q += size;
    }
  }
  // Sorting makes the steps between neighbours small and never negative, as the encoding below
  // needs.
  std::sort(bootRelocs.begin(), bootRelocs.end());

  // The decoded bytes: each emptied section's bytes in order, code through the x86 filter,
  // then the relocations as distances.
  std::string decoded;
  std::vector<TBootSection> parts;
  const TSection* relocSection = dirSize(kReloc) ? holding(dirRva(kReloc)) : nullptr;
  for (TSection& t : sections) {
    // The relocation table is only read by the loader: its section stays empty.
    if (t.Kept || t.RawSize == 0 || &t == relocSection) continue;
    // Padding beyond the virtual size is left out: 0x400 bytes in the file with a virtual size of
    // 0x3A0 give 0x3A0. A virtual size of 0 means the file's size counts.
    const uint32_t size = std::min(t.RawSize, t.VirtualSize ? t.VirtualSize : t.RawSize);
    std::string bytes = image.substr(t.Raw, size);
    const bool code = (t.Flags & (kCode | kExecute)) != 0;
    // Filters a copy of one section at a time, so the image stays as it was and the filter does
    // not run across sections.
    if (code) X86FilterEncode(reinterpret_cast<uint8_t*>(&bytes[0]), bytes.size());
    decoded += bytes;
    // Listed in the order the bytes were appended, so the sizes alone tell where each part begins
    // in the decoded block.
    parts.push_back({t.Rva, size, code ? BOOT_FILTERED : 0u});
  }
  if (parts.size() > 32) return fail("too many sections");
  const uint32_t relocOffset = static_cast<uint32_t>(decoded.size());
  uint32_t last = 0;
  for (uint32_t rva : bootRelocs) {
    uint32_t step = rva - last;
    last = rva;
    do {
      // Seven bits a byte, lowest first, with the top bit set while more follow. Addresses 0x1000,
      // 0x1008 and 0x1200 give steps of 0x1000, 8 and 0x1F8, stored as 80 20, 08 and F8 03.
      decoded += static_cast<char>((step & 0x7F) | (step > 0x7F ? 0x80 : 0));
      step >>= 7;
    } while (step);
  }
  TMemoryInput input(decoded);
  TMemoryOutput blob;
  uint8_t props[5];
  if (!CompressLzma(level, decoded.size(), input, blob, props, error)) return false;

  // The new last section: the start code's information, its KERNEL32 imports, the
  // thread-local directory with an empty callback list, the relocations the loader applies,
  // the compressed bytes.
  uint32_t end = 0;
  // The new section must lie behind all others in memory, at the next aligned address.
  for (const TSection& t : sections) end = std::max(end, t.Rva + AlignUp(std::max(t.VirtualSize, t.RawSize), sectionAlign));
  const uint32_t base = end;  // the new section's address
  // Room for the information block, filled in last when the offsets are known. From here on, an
  // offset in s plus base is an address relative to the image.
  std::string s(sizeof(TBootInfo) + sizeof(TBootSection) * parts.size(), '\0');
  auto align = [&](size_t a) { while (s.size() % a) s += '\0'; };
  // Imports: one descriptor (and the empty one), the name table, the address table, names.
  static const char* const names[] = {BOOT_KERNEL_NAMES};
  align(8);
  const uint32_t descriptors = static_cast<uint32_t>(s.size());
  s.append(40, '\0');
  const uint32_t lookup = static_cast<uint32_t>(s.size());
  // The extra zero entry ends the table, here and in the address table.
  s.append(ptr * (BOOT_KERNEL_COUNT + 1), '\0');
  const uint32_t kernelIat = static_cast<uint32_t>(s.size());
  s.append(ptr * (BOOT_KERNEL_COUNT + 1), '\0');
  for (int i = 0; i < BOOT_KERNEL_COUNT; ++i) {
    align(2);
    const uint32_t hint = static_cast<uint32_t>(s.size());
    s.append(2, '\0');
    s += names[i];
    s += '\0';
    for (uint32_t t : {lookup, kernelIat}) {
      // Both tables name the same hint and name entry; the loader later overwrites the second with
      // the function's address. In a 64-bit table the upper half stays zero.
      Set32(s, t + ptr * i, base + hint);
    }
  }
  const uint32_t dllName = static_cast<uint32_t>(s.size());
  s += "KERNEL32.dll";
  s += '\0';
  // What the program loads first: the common controls, and with them the window system (the
  // wizard's first step). The start code loads them while it decodes. msimg32.dll comes
  // before them: Wine's common controls load it late by name, past the restricted search.
  static const char kWarm[] = "msimg32.dll\0comctl32.dll\0";
  const uint32_t warm = static_cast<uint32_t>(s.size());
  // sizeof counts the literal's own closing zero as well, so the list of names ends with an empty
  // one.
  s.append(kWarm, sizeof kWarm);
  Set32(s, descriptors + 0, base + lookup);
  Set32(s, descriptors + 12, base + dllName);
  Set32(s, descriptors + 16, base + kernelIat);
  // The thread-local directory, its fields relocated by the loader.
  std::vector<uint32_t> newRelocs;
  uint32_t newTls = 0, newCallbacks = 0;
  if (tlsRva) {
    align(8);
    newCallbacks = static_cast<uint32_t>(s.size());
    // All zeros, so the loader finds an empty list at first, with a slot for each old callback and
    // one for the end.
    s.append(ptr * (callbackCount + 1), '\0');
    newTls = static_cast<uint32_t>(s.size());
    for (int i = 0; i < 4; ++i) {
      const uint64_t value = i == 3 ? linkBase + base + newCallbacks : tlsFields[i];
      // These are absolute addresses and move with the image; a zero must stay zero and gets no
      // relocation.
      if (value) newRelocs.push_back(base + static_cast<uint32_t>(s.size()));
      PutPointer(s, value, wide);
    }
    Put32(s, tlsZero);
    Put32(s, tlsFlags);
  }
  align(4);
  const uint32_t relocs = static_cast<uint32_t>(s.size());
  loaderRelocs.insert(loaderRelocs.end(), newRelocs.begin(), newRelocs.end());
  // Kept sections may come in any order in the old table, and RelocTable needs sorted addresses.
  std::sort(loaderRelocs.begin(), loaderRelocs.end());
  s += RelocTable(loaderRelocs, relocType);
  const uint32_t relocsSize = static_cast<uint32_t>(s.size()) - relocs;
  align(4);
  const uint32_t blobAt = static_cast<uint32_t>(s.size());
  s += blob.Data;

  TBootInfo info = {};
  info.Magic = BOOT_INFO_MAGIC;
  info.SectionCount = static_cast<uint32_t>(parts.size());
  // The program's own entry point and import table are remembered here, since the headers will
  // point to the start code and the new imports.
  info.EntryRva = PackGet32(p + opt + 16);
  info.ImportRva = dirRva(kImport);
  info.OldCallbacksRva = callbacksRva;
  info.NewCallbacksRva = newCallbacks ? base + newCallbacks : 0;
  info.CallbackCount = callbackCount;
  info.KernelRva = base + kernelIat;
  info.BlobRva = base + blobAt;
  info.BlobSize = static_cast<uint32_t>(blob.Data.size());
  info.DecodedSize = static_cast<uint32_t>(decoded.size());
  // Taken over the block as compressed: code still filtered, relocation steps included. A check
  // must come before the filter is undone.
  info.DecodedSum = Fnv(decoded);
  info.RelocOffset = relocOffset;
  info.RelocCount = static_cast<uint32_t>(bootRelocs.size());
  info.LinkBaseLow = static_cast<uint32_t>(linkBase);
  info.LinkBaseHigh = static_cast<uint32_t>(linkBase >> 32);
  info.WarmRva = base + warm;
  memcpy(info.Props, props, 5);
  memcpy(&s[0], &info, sizeof info);
  memcpy(&s[sizeof info], parts.data(), sizeof(TBootSection) * parts.size());

  // The file: the headers, the kept sections' bytes, the new section.
  if (table + 40ull * (count + 1) > headersSize) return fail("no room for another section header");
  // The copied headers are edited in place below; the sections' bytes follow one by one at new
  // file offsets.
  std::string out = image.substr(0, headersSize);
  for (unsigned i = 0; i < count; ++i) {
    TSection& t = sections[i];
    const size_t h = table + 40u * i;
    if (t.Kept && t.RawSize) {
      out.resize(AlignUp(static_cast<uint32_t>(out.size()), fileAlign), '\0');
      // The position in the file changes but the address in memory does not, so references into
      // the section stay right.
      Set32(out, h + 20, static_cast<uint32_t>(out.size()));
      out += image.substr(t.Raw, t.RawSize);
    } else if (t.RawSize) {
      // The section keeps its address range but has no bytes in the file, so the loader supplies
      // zeroed memory for the start code to fill.
      Set32(out, h + 16, 0);
      Set32(out, h + 20, 0);
      // With a virtual size of 0 the file's size had determined the memory; that size is now gone
      // from the header and must be stated.
      if (t.VirtualSize == 0) Set32(out, h + 8, t.RawSize);
    }
  }
  out.resize(AlignUp(static_cast<uint32_t>(out.size()), fileAlign), '\0');
  const size_t h = table + 40u * count;
  memset(&out[h], 0, 40);
  memcpy(&out[h], BOOT_SECTION_NAME, strlen(BOOT_SECTION_NAME));
  // The true length, noted before s is padded to the file alignment below.
  Set32(out, h + 8, static_cast<uint32_t>(s.size()));
  Set32(out, h + 12, base);
  const uint32_t raw = AlignUp(static_cast<uint32_t>(s.size()), fileAlign);
  Set32(out, h + 16, raw);
  Set32(out, h + 20, static_cast<uint32_t>(out.size()));
  // Writable because, among other things, the loader stores the imported addresses in it.
  Set32(out, h + 36, kInitialized | kRead | kWrite);
  s.resize(raw, '\0');
  out += s;
  Set16(out, pe + 6, static_cast<uint16_t>(count + 1));
  Set32(out, opt + 16, bootEntry);
  // The size of the whole image in memory: a base of 0x9000 and 0x2600 bytes with 0x1000 alignment
  // give 0xC000.
  Set32(out, opt + 56, base + AlignUp(static_cast<uint32_t>(s.size()), sectionAlign));
  auto setDir = [&](int d, uint32_t rva, uint32_t size) {
    Set32(out, dirs + 8 * d, rva);
    Set32(out, dirs + 8 * d + 4, size);
  };
  setDir(kImport, base + descriptors, 40);
  setDir(kIat, base + kernelIat, static_cast<uint32_t>(ptr * (BOOT_KERNEL_COUNT + 1)));
  // Replaces the old table, whose section is now empty. With nothing left for the loader, both
  // fields are 0.
  setDir(kReloc, relocsSize ? base + relocs : 0, relocsSize);
  if (tlsRva) setDir(kTls, base + newTls, wide ? 40 : 24);
  // Bound imports and a signature describe the old file and would be wrong for the new one.
  setDir(kBound, 0, 0);
  setDir(kSecurity, 0, 0);
  if (dirSize(kDebug)) {
    TSection* d = holding(dirRva(kDebug));
    // A debug directory in an emptied section would lead to zeros, so its entry is cleared; in a
    // kept section it stays.
    if (!d || !d->Kept) setDir(kDebug, 0, 0);
  }
  Set32(out, opt + 64, 0);  // the checksum, set again by whoever signs or writes the file
  // No step after this can fail, so an error return always leaves the caller's image as it was.
  image.swap(out);
  squeezed = true;
  return true;
}
