/*
 * Builds a version resource and lays it over the one a Windows program in memory already carries,
 * and reads that resource to tell which kind of stub the program is. Both public entry points
 * first cut the bytes back to the program's sections, then walk the resource directory to find the
 * version data. The new block is assembled from the innermost nodes outwards, because each node
 * stores its own finished length. It must fit the old room, since nothing else in the file is
 * moved.
 */
#include "StubImage.h"

#include <algorithm>
#include <vector>

#include "PackFormat.h"
#include "PackWriter.h"

namespace {

// Low byte first whatever the host's order: 0x04B0 becomes B0 04.
void Put16(std::string& out, uint16_t v) {
  out += static_cast<char>(v & 0xFF);
  out += static_cast<char>(v >> 8);
}
void Put32(std::string& out, uint32_t v) {
  Put16(out, static_cast<uint16_t>(v));
  Put16(out, static_cast<uint16_t>(v >> 16));
}
// Padding counts from the start of this string, so it suits a child only because Node places each
// child at a multiple of four in its parent.
void Align4(std::string& out) {
  while (out.size() % 4 != 0) out += '\0';
}

// One node of a version resource: its length, the length of its value, its type, its key,
// its value and its children, each part aligned to four bytes.
std::string Node(const std::u16string& key, uint16_t valueLength, uint16_t type,
                 const std::string& value, const std::vector<std::string>& children) {
  // Six bytes held for the three header words, filled in below once the total length is known.
  std::string out(6, '\0');
  for (char16_t c : key) Put16(out, static_cast<uint16_t>(c));
  Put16(out, 0);
  // The key "Translation" ends at 6 + 22 + 2 = 30, so its value starts at 32.
  Align4(out);
  out += value;
  for (const std::string& child : children) {
    // Padding goes before a child and not after it, so a node's length leaves out padding behind
    // its last child.
    Align4(out);
    out += child;
  }
  out[0] = static_cast<char>(out.size() & 0xFF);
  out[1] = static_cast<char>(out.size() >> 8);
  out[2] = static_cast<char>(valueLength & 0xFF);
  out[3] = static_cast<char>(valueLength >> 8);
  out[4] = static_cast<char>(type);
  return out;
}

std::string StringNode(const std::u16string& key, const std::u16string& text) {
  std::string value;
  for (char16_t c : text) Put16(value, static_cast<uint16_t>(c));
  Put16(value, 0);
  // For text the value length counts UTF-16 units with the NUL, not bytes: "1.0" gives 4 although
  // it fills 8 bytes.
  return Node(key, static_cast<uint16_t>(text.size() + 1), 1, value, {});
}

// The file offset of an address of the image; 0 when no section holds it.
uint64_t FileOffset(const std::string& image, size_t sectionTable, unsigned sections, uint32_t rva) {
  const uint8_t* p = reinterpret_cast<const uint8_t*>(image.data());
  for (unsigned i = 0; i < sections; ++i) {
    const uint8_t* s = p + sectionTable + 40u * i;
    const uint32_t virtualSize = PackGet32(s + 8), address = PackGet32(s + 12);
    const uint32_t rawSize = PackGet32(s + 16), raw = PackGet32(s + 20);
    const uint32_t size = virtualSize > rawSize ? virtualSize : rawSize;
    // Comparing before subtracting keeps the unsigned difference from wrapping. An address beyond
    // the raw data exists only in memory, so it counts as not found. With address 0x3000 and raw
    // 0x1000, rva 0x3010 gives 0x1010.
    if (rva >= address && rva - address < size && rva - address < rawSize) return uint64_t(raw) + (rva - address);
  }
  return 0;
}

}  // namespace

bool ParseVersionNumbers(const std::u16string& text, uint16_t numbers[4]) {
  // Parts not given stay 0, so "1.2" yields 1, 2, 0, 0. After a failure the array may hold the
  // parts read so far.
  for (int i = 0; i < 4; ++i) numbers[i] = 0;
  int part = 0;
  uint32_t value = 0;
  bool digits = false;
  for (size_t i = 0; i <= text.size(); ++i) {
    // One extra round with an invented dot stores the last part through the same branch. Empty
    // text, "1..2" and "1.2." fail because a dot arrives without digits.
    const char16_t c = i < text.size() ? text[i] : u'.';
    if (c >= u'0' && c <= u'9') {
      value = value * 10 + static_cast<uint32_t>(c - u'0');
      // Tested after every digit, so value cannot overflow however long the text is.
      if (value > 65535) return false;
      digits = true;
    } else if (c == u'.' && digits && part < 4) {
      numbers[part++] = static_cast<uint16_t>(value);
      value = 0;
      digits = false;
    } else {
      return false;
    }
  }
  return part >= 1;
}

std::string BuildVersionResource(const TPackVersion& version) {
  uint16_t file[4], product[4];
  // For "1.2 beta" the second parse also wipes the 1 already stored; the string entry below still
  // shows the text as given.
  if (!ParseVersionNumbers(version.FileVersion, file)) ParseVersionNumbers(u"0.0.0.0", file);
  if (!ParseVersionNumbers(version.ProductVersion, product)) {
    for (int i = 0; i < 4; ++i) product[i] = file[i];
  }
  std::string fixed;
  Put32(fixed, 0xFEEF04BD);  // signature
  Put32(fixed, 0x00010000);  // structure version
  Put32(fixed, uint32_t(file[0]) << 16 | file[1]);
  Put32(fixed, uint32_t(file[2]) << 16 | file[3]);
  Put32(fixed, uint32_t(product[0]) << 16 | product[1]);
  Put32(fixed, uint32_t(product[2]) << 16 | product[3]);
  Put32(fixed, 0x3F);       // flags mask
  Put32(fixed, 0);          // flags
  Put32(fixed, 0x00040004); // VOS_NT_WINDOWS32
  Put32(fixed, 1);          // VFT_APP
  Put32(fixed, 0);
  Put32(fixed, 0);
  Put32(fixed, 0);

  std::vector<std::string> strings;
  const std::pair<const char16_t*, const std::u16string*> fields[] = {
      {u"CompanyName", &version.CompanyName},       {u"FileDescription", &version.FileDescription},
      {u"FileVersion", &version.FileVersion},       {u"LegalCopyright", &version.LegalCopyright},
      {u"OriginalFilename", &version.OriginalFilename}, {u"ProductName", &version.ProductName},
      {u"ProductVersion", &version.ProductVersion}};
  for (const auto& field : fields) {
    if (!field.second->empty()) strings.push_back(StringNode(field.first, *field.second));
  }
  // The key is language 0804 and code page 04B0 (1200) in hex; it must agree with the Translation
  // pair below, by which readers find this table.
  const std::string table = Node(u"080404B0", 0, 1, "", strings);
  const std::string stringInfo = Node(u"StringFileInfo", 0, 1, "", {table});
  std::string translation;
  Put16(translation, 0x0804);
  Put16(translation, 1200);
  const std::string var = Node(u"Translation", 4, 0, translation, {});
  const std::string varInfo = Node(u"VarFileInfo", 0, 1, "", {var});
  return Node(u"VS_VERSION_INFO", static_cast<uint16_t>(fixed.size()), 0, fixed, {stringInfo, varInfo});
}

namespace {

// Where the version resource of a program's bytes lies: the file offset of its data, the
// room it takes and the offset of its resource data entry (whose size field says how much
// of the room it uses). False, with a message, when there is none.
bool LocateVersion(const std::string& stub, uint64_t& at, uint32_t& room, uint64_t& entry, std::string& error) {
  const uint8_t* p = reinterpret_cast<const uint8_t*>(stub.data());
  const uint32_t pe = PackGet32(p + 60);
  const unsigned sections = PackGet16(p + pe + 6);
  const size_t optional = pe + 24;
  const size_t sectionTable = optional + PackGet16(p + pe + 20);
  // The directories start at 112 in a 64-bit optional header and at 96 in a 32-bit one; the word
  // just before them is their count.
  const size_t directories = optional + (PackGet16(p + optional) == 0x20B ? 112 : 96);
  if (PackGet32(p + directories - 4) < 3) {
    error = "the stub has no resources";
    return false;
  }
  // The version resource: type 16, its first name, its first language.
  const uint32_t resourceRva = PackGet32(p + directories + 2 * 8);
  const uint64_t base = FileOffset(stub, sectionTable, sections, resourceRva);
  // Finds an entry in one directory level. Named entries precede numbered ones, so an id is
  // compared only from index named onwards; any takes the first entry of either kind.
  auto entryOf = [&](uint64_t directory, uint32_t wantedId, bool any, uint32_t& target) {
    if (directory + 16 > stub.size()) return false;
    const unsigned named = PackGet16(p + directory + 12), ids = PackGet16(p + directory + 14);
    for (unsigned i = 0; i < named + ids; ++i) {
      const uint64_t e = directory + 16 + 8u * i;
      if (e + 8 > stub.size()) return false;
      if (any || (i >= named && PackGet32(p + e) == wantedId)) {
        target = PackGet32(p + e + 4);
        return true;
      }
    }
    return false;
  };
  uint32_t level1 = 0, level2 = 0, data = 0;
  // The high bit marks a subdirectory, so it must be set on the first two levels and clear on the
  // third, which leads to the data entry. These offsets count from base.
  if (base == 0 || !entryOf(base, 16, false, level1) || !(level1 & 0x80000000u) ||
      !entryOf(base + (level1 & 0x7FFFFFFFu), 0, true, level2) || !(level2 & 0x80000000u) ||
      !entryOf(base + (level2 & 0x7FFFFFFFu), 0, true, data) || (data & 0x80000000u) ||
      base + data + 16 > stub.size()) {
    error = "the stub has no version information";
    return false;
  }
  entry = base + data;
  room = PackGet32(p + entry + 4);
  // Unlike the directory offsets, the data's position is an image address and has to go through
  // the section table.
  at = FileOffset(stub, sectionTable, sections, PackGet32(p + entry));
  if (at == 0 || at + room > stub.size()) {
    error = "the stub's version information lies outside its sections";
    return false;
  }
  return true;
}

// The program's own sections only, its certificate table entry cleared; false when the
// bytes are no Windows program.
bool Sections(std::string& stub) {
  const uint8_t* p = reinterpret_cast<const uint8_t*>(stub.data());
  uint64_t start = 0, limit = 0;
  const size_t head = stub.size() < 4096 ? stub.size() : 4096;
  if (!LocatePackRegion(p, head, stub.size(), start, limit)) return false;
  stub.resize(static_cast<size_t>(start));
  // Fetched again because resize may invalidate the earlier pointer.
  p = reinterpret_cast<const uint8_t*>(stub.data());
  const uint32_t pe = PackGet32(p + 60);
  const size_t optional = pe + 24;
  const size_t directories = optional + (PackGet16(p + optional) == 0x20B ? 112 : 96);
  if (PackGet32(p + directories - 4) > 4) {
    for (int i = 0; i < 8; ++i) stub[directories + 4 * 8 + i] = '\0';  // no certificate table
  }
  return true;
}

}  // namespace

bool StubStartsSetup(const std::string& program) {
  // A copy, because Sections cuts the string it is given.
  std::string stub = program;
  uint64_t at = 0, entry = 0;
  uint32_t room = 0;
  std::string error;
  if (!Sections(stub) || !LocateVersion(stub, at, room, entry, error)) return false;
  const uint32_t used = PackGet32(reinterpret_cast<const uint8_t*>(stub.data()) + entry + 4);
  const std::string block = stub.substr(static_cast<size_t>(at), used < room ? used : room);
  const std::string name = PackNameBytes(u"InternalName");
  const size_t key = block.find(name);
  if (key == std::string::npos) return false;
  // The key's NUL, then the value aligned to four bytes from the resource's start.
  size_t value = key + name.size() + 2;
  // Rounds up to a multiple of four: 94 becomes 96. This works on block offsets because the block
  // begins where the resource does.
  value = (value + 3) & ~size_t(3);
  // The closing NUL is part of the comparison, so a longer name that merely begins this way does
  // not match.
  const std::string stubName = PackNameBytes(std::u16string(u"setupstub") + u'\0');
  return value + stubName.size() <= block.size() && block.compare(value, stubName.size(), stubName) == 0;
}

bool PrepareStub(std::string& stub, const TPackVersion& version, std::string& error) {
  // Only the sections: an earlier signature or archive is no part of the new file.
  if (!Sections(stub)) {
    error = "the stub is no Windows program";
    return false;
  }
  uint64_t at = 0, entry = 0;
  uint32_t room = 0;
  if (!LocateVersion(stub, at, room, entry, error)) return false;
  const std::string block = BuildVersionResource(version);
  if (block.size() > room) {
    error = "the version texts are too long for the stub (" + std::to_string(block.size()) +
            " bytes, room for " + std::to_string(room) + ")";
    return false;
  }
  // Equal lengths are exchanged, so entry and all other offsets stay valid.
  stub.replace(static_cast<size_t>(at), block.size(), block);
  // Clears what is left of the old resource behind a shorter new one.
  std::fill(stub.begin() + static_cast<std::ptrdiff_t>(at + block.size()),
            stub.begin() + static_cast<std::ptrdiff_t>(at + room), '\0');
  PackPut32(reinterpret_cast<uint8_t*>(&stub[static_cast<size_t>(entry + 4)]),
            static_cast<uint32_t>(block.size()));
  return true;
}
