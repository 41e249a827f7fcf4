/*
 * Holds the folders, registry keys and earlier registry values of an installation, and converts
 * them to and from a strict text of one entry per line. Paths are normalized on the way in, so
 * that repeated entries can be found by comparison without regard to case. Values are packed as
 * byte pieces in one store, with a hash table of their positions beside it; adding, viewing and
 * finding must agree on the layout and on the order of hashing. Merging passes an earlier record
 * through the same adding methods before the current one, so the earlier entries win.
 */
#include "InstallRecord.h"

#include "ScriptParser.h"
#include "ScriptSchema.h"
#include "Sha256.h"
#include "Text.h"
#include "PathNames.h"

namespace {

const char kHeader[] = "TavrickInstallRecord=1";
const char kHex[] = "0123456789abcdef";

std::string HexOf(const std::string& bytes) {
  std::string out;
  out.reserve(bytes.size() * 2);
  // Unsigned, so that bytes from 0x80 up do not give a negative index. 0x5C becomes "5c".
  for (unsigned char c : bytes) {
    out += kHex[c >> 4];
    out += kHex[c & 15];
  }
  return out;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// Strict: lower-case digits in pairs only.
bool BytesOf(const std::string& hex, std::string& out) {
  if (hex.size() % 2 != 0) return false;
  out.clear();
  out.reserve(hex.size() / 2);
  for (size_t i = 0; i < hex.size(); i += 2) {
    const int high = HexDigit(hex[i]), low = HexDigit(hex[i + 1]);
    // On failure out may already hold the bytes before the bad pair. In a good pair such as "5c",
    // 5 * 16 + 12 gives 92.
    if (high < 0 || low < 0) return false;
    out += static_cast<char>(high * 16 + low);
  }
  return true;
}

bool NumberOf(const std::string& text, uint64_t& out) {
  // Nineteen digits are at most 9999999999999999999, which 64 bits hold, so the sum below cannot
  // overflow.
  if (text.empty() || text.size() > 19) return false;
  out = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    out = out * 10 + static_cast<uint64_t>(c - '0');
  }
  return true;
}

// The next field up to a comma; false when there is none.
bool Field(std::string& rest, std::string& field) {
  const size_t comma = rest.find(',');
  if (comma == std::string::npos) return false;
  // An empty field is still a field. The last one on a line has no comma after it and is what
  // remains in rest.
  field = rest.substr(0, comma);
  rest.erase(0, comma + 1);
  return true;
}

}  // namespace

std::string NormalizeKeyPath(const std::string& path) {
  // "\Software\Foo\" becomes "Software\Foo". The first byte always begins a character and can be
  // compared directly; the last may be the second half of one, hence EndsWithChar.
  std::string out = FoldBackslashes(path);
  while (!out.empty() && out[0] == '\\') out.erase(0, 1);
  while (EndsWithChar(out, '\\')) out.pop_back();
  return out;
}

void TInstallRecord::AddFolder(const std::string& folder) {
  const std::string path = NormalizeUninstPath(folder);
  // The first spelling added stays; a later one that differs only in case is dropped.
  if (!path.empty() && !HasFolder(path)) Folders.push_back(path);
}

bool TInstallRecord::HasFolder(const std::string& folder) const {
  const std::string path = NormalizeUninstPath(folder);
  for (const std::string& f : Folders) {
    if (SameFileName(f, path)) return true;
  }
  return false;
}

void TInstallRecord::AddKey(const std::string& rootName, const std::string& keyPath) {
  const std::string path = NormalizeKeyPath(keyPath);
  if (path.empty() || HasKey(rootName, path)) return;
  Keys.push_back(rootName + "\\" + path);
}

bool TInstallRecord::HasKey(const std::string& rootName, const std::string& keyPath) const {
  // The root name is compared without regard to case here, while TRecordedValues::Find wants it
  // exact.
  const std::string full = rootName + "\\" + NormalizeKeyPath(keyPath);
  for (const std::string& k : Keys) {
    if (SameFileName(k, full)) return true;
  }
  return false;
}

namespace {

// A hash of a value's place that SameFileName's equality keeps: ASCII letters folded in every
// byte (a trail byte folded too only merges more places, which the comparison then tells apart).
// The root name, key path and value name each add their part in turn.
const uint64_t kHashStart = 14695981039346656037ull;

// "A" and "a" both enter as 97, so spellings that differ in case share a hash. The end mark keeps
// "ab" with "c" apart from "a" with "bc".
uint64_t AddToHash(uint64_t hash, const char* text, size_t n) {
  for (size_t i = 0; i < n; ++i) {
    const char c = text[i];
    hash ^= static_cast<unsigned char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
    hash *= 1099511628211ull;
  }
  hash ^= 0xFF;  // no byte of a text: ends the part
  hash *= 1099511628211ull;
  return hash;
}

uint64_t AddToHash(uint64_t hash, const std::string& text) {
  return AddToHash(hash, text.data(), text.size());
}

// Moves p past the stored text whether or not it matches, so that the next text can be read.
bool SameBytes(const char*& p, const std::string& text) {
  const size_t n = GetCount(p);
  const bool same = n == text.size() && text.compare(0, n, p, n) == 0;
  p += n;
  return same;
}

}  // namespace

// Reads the fields in the order push_back writes them: key number, form, type if the form is not
// 0, name, data. A change to one needs the same change to the other. Name and Data point into the
// store and are not copies, so don't keep a view across changes to it.
TRecordedValues::TView TRecordedValues::View(size_t i) const {
  TView v;
  const char* p = FBytes.At(FValues[i]);
  v.Key = GetCount(p);
  const char form = *p++;
  v.Existed = form == 1;
  v.Type = form != 0 ? static_cast<uint32_t>(GetCount(p)) : 0;
  v.NameSize = GetCount(p);
  v.Name = p;
  p += v.NameSize;
  v.DataSize = GetCount(p);
  v.Data = p;
  return v;
}

void TRecordedValues::ReadKey(size_t k, std::string& rootName, std::string& keyPath) const {
  const char* p = FBytes.At(FKeys[k]);
  size_t n = GetCount(p);
  rootName.assign(p, n);
  p += n;
  n = GetCount(p);
  keyPath.assign(p, n);
}

TRecordedValue TRecordedValues::operator[](size_t i) const {
  const TView v = View(i);
  TRecordedValue value;
  ReadKey(v.Key, value.RootName, value.KeyPath);
  value.Name.assign(v.Name, v.NameSize);
  value.Existed = v.Existed;
  value.Type = v.Type;
  value.Data.assign(v.Data, v.DataSize);
  return value;
}

// Adds without looking for an equal value; NoteValue does that check first.
void TRecordedValues::push_back(const TRecordedValue& value) {
  // Values come key by key: the key of the value before is the one most often shared.
  bool sameKey = false;
  if (!FKeys.empty()) {
    const char* p = FBytes.At(FKeys.back());
    // An exact comparison with the last key only: values under keys A, A, B, A store three key
    // pieces, the second A sharing the first.
    sameKey = SameBytes(p, value.RootName) && SameBytes(p, value.KeyPath);
  }
  if (!sameKey) {
    FPiece.clear();
    // Lengths stand before the texts, so names and data may hold any byte, zero included.
    PutCount(FPiece, value.RootName.size());
    FPiece += value.RootName;
    PutCount(FPiece, value.KeyPath.size());
    FPiece += value.KeyPath;
    FKeys.push_back(FBytes.Append(FPiece.data(), FPiece.size()));
  }
  FPiece.clear();
  PutCount(FPiece, FKeys.size() - 1);
  // 0: no earlier value (type 0); 1: an earlier value, its type follows; 2: none, a type all
  // the same.
  FPiece += static_cast<char>(value.Existed ? 1 : value.Type != 0 ? 2 : 0);
  if (value.Existed || value.Type != 0) PutCount(FPiece, value.Type);
  PutCount(FPiece, value.Name.size());
  FPiece += value.Name;
  PutCount(FPiece, value.Data.size());
  FPiece += value.Data;
  FValues.push_back(FBytes.Append(FPiece.data(), FPiece.size()));
  // Keeps the table less than half full, so that probing always meets an empty slot. The first
  // value makes 16 slots; the seventh still fits (2 * 7 + 2 is 16), the eighth needs 18 and the
  // table is rebuilt with 32.
  if (FSlots.size() < 2 * FValues.size() + 2) {
    Reindex();
  } else {
    Index(FValues.size() - 1);
  }
}

void TRecordedValues::clear() {
  FBytes.Clear();
  FKeys.clear();
  FValues.clear();
  FSlots.clear();
}

// Must hash the same parts in the same order as Find, or values already stored would not be found.
void TRecordedValues::Index(size_t i) {
  const TView v = View(i);
  const char* p = FBytes.At(FKeys[v.Key]);
  uint64_t hash = kHashStart;
  for (int part = 0; part < 2; ++part) {  // the root name, then the key path
    const size_t n = GetCount(p);
    hash = AddToHash(hash, p, n);
    p += n;
  }
  // The table size is a power of two, so the mask does the work of a remainder: 16 slots give mask
  // 15.
  const size_t mask = FSlots.size() - 1;
  size_t slot = AddToHash(hash, v.Name, v.NameSize) & mask;
  while (FSlots[slot] != 0) slot = (slot + 1) & mask;
  // Positions are stored plus one, because 0 marks an empty slot.
  FSlots[slot] = static_cast<uint32_t>(i + 1);
}

void TRecordedValues::Reindex() {
  size_t size = 16;
  while (size < 2 * FValues.size() + 2) size *= 2;
  // The old table goes first, so that the two are never held at once.
  std::vector<uint32_t>().swap(FSlots);
  // Index finds its place by FSlots.size(), so the new table must have its full size and be zeroed
  // before the values go in.
  FSlots.assign(size, 0);
  for (size_t i = 0; i < FValues.size(); ++i) Index(i);
}

// Expects keyPath in normalized form; FindValue and NoteValue see to that before they call.
size_t TRecordedValues::Find(const std::string& rootName, const std::string& keyPath,
                             const std::string& name) const {
  // Without a table the mask would come from a size of 0 and the probe would read a slot that does
  // not exist.
  if (FSlots.empty()) return npos;
  const size_t mask = FSlots.size() - 1;
  const uint64_t hash = AddToHash(AddToHash(AddToHash(kHashStart, rootName), keyPath), name);
  // The first of the equal places: probing meets them in the order they were added, but the
  // smallest position is taken all the same.
  size_t found = npos;
  std::string text, root, path;
  for (size_t slot = hash & mask; FSlots[slot] != 0; slot = (slot + 1) & mask) {
    const size_t i = FSlots[slot] - 1;
    const TView v = View(i);
    if (v.NameSize != name.size() || i > found) continue;
    // Value names compare without regard to case, as the registry does.
    text.assign(v.Name, v.NameSize);
    if (!SameFileName(text, name)) continue;
    // The key is copied out only after the name has matched, which spares the work for places that
    // merely share a slot run.
    ReadKey(v.Key, root, path);
    if (root == rootName && SameFileName(path, keyPath)) found = i;
  }
  return found;
}

std::optional<TRecordedValue> TInstallRecord::FindValue(const std::string& rootName,
                                                        const std::string& keyPath,
                                                        const std::string& name) const {
  const size_t i = Values.Find(rootName, NormalizeKeyPath(keyPath), name);
  if (i == TRecordedValues::npos) return std::nullopt;
  return Values[i];
}

void TInstallRecord::NoteValue(const TRecordedValue& value) {
  TRecordedValue noted = value;
  noted.KeyPath = NormalizeKeyPath(value.KeyPath);
  // The first note of a place wins. If a value went from 1 to 2 and then to 3, the note of 1 stays
  // and that of 2 is ignored.
  if (Values.Find(noted.RootName, noted.KeyPath, noted.Name) == TRecordedValues::npos) {
    Values.push_back(noted);
  }
}

// Name and data are written in hex, so a comma, newline or zero byte in them cannot break the
// line. An existing value of type 4 with the data byte 0x01 and the name "ab" gives "4,01,6162"
// between root and key path.
std::string FormatInstallRecord(const TInstallRecord& record) {
  std::string text = std::string(kHeader) + "\n";
  text += "Log=" + record.LogDigest + "," + std::to_string(record.LogSize) + "\n";
  for (const std::string& folder : record.Folders) text += "Folder=" + folder + "\n";
  for (const std::string& key : record.Keys) text += "Key=" + key + "\n";
  for (const TRecordedValue& v : record.Values) {
    // The key path last: it is the one field that may hold a comma.
    text += "Value=" + v.RootName + "," +
            (v.Existed ? std::to_string(v.Type) : std::string("-")) + "," + HexOf(v.Data) + "," +
            HexOf(v.Name) + "," + v.KeyPath + "\n";
  }
  return text;
}

bool ParseInstallRecord(const std::string& text, TInstallRecord& out) {
  // Starts from an empty record and fills it line by line, so after a false result out may hold
  // part of the text.
  out = TInstallRecord();
  size_t pos = 0;
  bool header = false, log = false;
  while (pos < text.size()) {
    size_t end = text.find('\n', pos);
    if (end == std::string::npos) return false;  // every line ends with its newline
    const std::string line = text.substr(pos, end - pos);
    pos = end + 1;
    if (!header) {
      if (line != kHeader) return false;
      header = true;
      continue;
    }
    if (line.find('\0') != std::string::npos || line.find('\r') != std::string::npos) return false;
    std::string name, value;
    if (!SplitAt(line, name, value)) return false;
    if (name == "Log") {
      std::string digest;
      // Exactly one Log line is accepted. Its digest has 64 digits, the 32 bytes of a SHA-256;
      // BytesOf below only checks that they are lower-case hex.
      if (log || !Field(value, digest) || digest.size() != 64 || !NumberOf(value, out.LogSize))
        return false;
      std::string bytes;
      if (!BytesOf(digest, bytes)) return false;
      out.LogDigest = digest;
      log = true;
    } else if (name == "Folder") {
      // A path must already be in the form AddFolder stores, or later comparisons with it could
      // fail.
      if (value.empty() || NormalizeUninstPath(value) != value) return false;
      out.Folders.push_back(value);
    } else if (name == "Key") {
      std::string root, path;
      SplitAt(value, root, path, "\\");
      if (!IsScriptRootName(root) || path.empty() || NormalizeKeyPath(path) != path) return false;
      out.Keys.push_back(value);
    } else if (name == "Value") {
      TRecordedValue v;
      std::string type, data, valueName;
      if (!Field(value, v.RootName) || !Field(value, type) || !Field(value, data) ||
          !Field(value, valueName)) {
        return false;
      }
      // Four fields have been taken off by now, so value is the key path, commas included.
      if (!IsScriptRootName(v.RootName) || value.empty() || NormalizeKeyPath(value) != value) return false;
      v.KeyPath = value;
      uint64_t number = 0;
      // "-" stands for a value that did not exist, which therefore can have no data; otherwise a
      // type of at most 32 bits is required.
      if (type == "-") {
        if (!data.empty()) return false;
      } else if (NumberOf(type, number) && number <= 0xFFFFFFFFu) {
        v.Existed = true;
        v.Type = static_cast<uint32_t>(number);
      } else {
        return false;
      }
      if (!BytesOf(data, v.Data) || !BytesOf(valueName, v.Name)) return false;
      out.Values.push_back(v);
    } else {
      return false;
    }
  }
  // An empty text fails here, as neither line was seen.
  return header && log;
}

void MergeInstallRecord(TInstallRecord& current, const TInstallRecord& earlier) {
  TInstallRecord merged;
  merged.LogDigest = current.LogDigest;
  merged.LogSize = current.LogSize;
  // Earlier comes first, so where both records know a value the state from before the first
  // installation is kept. The log's digest and size are the current ones.
  const TInstallRecord* const parts[] = {&earlier, &current};
  for (const TInstallRecord* r : parts) {
    for (const std::string& f : r->Folders) merged.AddFolder(f);
    for (const std::string& k : r->Keys) {
      std::string root, path;
      SplitAt(k, root, path, "\\");
      merged.AddKey(root, path);
    }
    for (const TRecordedValue& v : r->Values) merged.NoteValue(v);
  }
  // Assigned only at the end, since current is still being read in the loop.
  current = merged;
}

std::string DigestText(const std::string& bytes) {
  uint8_t digest[TSha256::kDigestSize];
  TSha256::Digest(bytes.data(), bytes.size(), digest);
  // Always 64 lower-case digits, the form ParseInstallRecord asks of the Log line.
  return HexOf(std::string(reinterpret_cast<const char*>(digest), sizeof digest));
}

// Turns a folder into one registry key name, where a backslash would separate keys: "C:\Games\Foo"
// gives "c:/games/foo". Spellings that differ only in ASCII case give the same name.
std::string InstallRecordName(const std::string& folder) {
  std::string name;
  const std::string path = NormalizeUninstPath(folder);
  for (size_t i = 0; i < path.size();) {
    const size_t n = CharLength(path, i);
    if (n == 1) {
      const char c = path[i];
      name += c == '\\' ? '/' : (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    } else {
      // A double-byte character is copied whole, because its second byte may look like a backslash
      // or a capital letter.
      name.append(path, i, n);
    }
    i += n;
  }
  // A key name has at most 255 characters; 200 bytes leave room for any of them.
  if (name.size() > 200) name = "#" + DigestText(name);
  return name;
}
