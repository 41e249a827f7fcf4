#include "ProfileText.h"

#include <cstdint>

#include "CodePage.h"

namespace {

// The system copies a value into a buffer of 2048 characters with its NUL, and converts it
// into 2048 bytes with its NUL.
constexpr size_t kMaxChars = 2047;
constexpr size_t kMaxBytes = 2047;

bool IsTrailByte936(unsigned char b) { return (b >= 0x40 && b <= 0x7E) || (b >= 0x80 && b <= 0xFE); }

// The profile reader's blanks (LF and CR among them, which never stay inside a line).
bool IsBlank(char16_t c) { return (c >= 0x09 && c <= 0x0D) || c == 0x1A || c == 0x20; }

char16_t AsciiLower(char16_t c) { return c >= 'A' && c <= 'Z' ? static_cast<char16_t>(c + 32) : c; }

// Code page 936 bytes as characters, the way the system converts them (see the header). A
// lone lead byte at the end is "?" in a file; in a name or default given by the caller it is
// dropped.
std::u16string AnsiChars(const std::string& bytes, bool dropLoneLead) {
  std::u16string out;
  out.reserve(bytes.size());
  for (size_t i = 0; i < bytes.size(); ++i) {
    const auto b = static_cast<unsigned char>(bytes[i]);
    if (!IsLeadByte936(b)) {
      out += static_cast<char16_t>(b);
    } else if (i + 1 == bytes.size()) {
      if (!dropLoneLead) out += u'?';
    } else {
      const auto trail = static_cast<unsigned char>(bytes[i + 1]);
      if (trail == 0) {
        out += u'?';  // the NUL is the next character
      } else {
        out += IsTrailByte936(trail) ? static_cast<char16_t>(b << 8 | trail) : u'?';
        ++i;
      }
    }
  }
  return out;
}

std::string AnsiBytes(const std::u16string& chars) {
  std::string out;
  out.reserve(chars.size());
  for (char16_t c : chars) {
    if (c > 0xFF) out += static_cast<char>(c >> 8);
    out += static_cast<char>(c & 0xFF);
  }
  return out;
}

// UTF-8 as the system decodes it: a sequence that is cut short or malformed becomes U+FFFD,
// taking the bytes that still fitted the sequence's form.
std::u16string Utf8Chars(const std::string& bytes, size_t from) {
  // Number of bytes that follow a first byte of 0xC0 and above; 0 marks an invalid one.
  static const uint8_t kFollowing[64] = {
      0, 0, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1,   // 0xC0-0xCF
      1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1,   // 0xD0-0xDF
      2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2,   // 0xE0-0xEF
      3, 3, 3, 3, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};  // 0xF0-0xFF
  static const uint8_t kMask[4] = {0x7F, 0x1F, 0x0F, 0x07};
  const size_t end = bytes.size();
  std::u16string out;
  out.reserve(end - from);
  size_t i = from;
  while (i < end) {
    const auto first = static_cast<unsigned char>(bytes[i++]);
    if (first < 0x80) {
      out += static_cast<char16_t>(first);
      continue;
    }
    const unsigned len = first >= 0xC0 ? kFollowing[first - 0xC0] : 0;
    uint32_t res = first & kMask[len];
    uint32_t value = 0xFFFD;
    const size_t seqEnd = i + len;
    // The byte back places before the sequence's end as a continuation's 6 bits; 0x40 and
    // above when it is no continuation byte.
    auto cont = [&](size_t back) { return static_cast<uint32_t>(static_cast<unsigned char>(bytes[seqEnd - back]) ^ 0x80); };
    if (seqEnd > end) {
      i = end;
    } else {
      uint32_t c;
      switch (len) {
        case 3:
          if ((c = cont(3)) >= 0x40) break;
          res = res << 6 | c;
          ++i;
          if (res < 0x10) break;  // an overlong form
          [[fallthrough]];
        case 2:
          if ((c = cont(2)) >= 0x40) break;
          res = res << 6 | c;
          if (res >= (0x110000 >> 6)) break;  // beyond the last code point
          ++i;
          if (res < 0x20) break;                                       // an overlong form
          if (res >= (0xD800 >> 6) && res <= (0xDFFF >> 6)) break;  // a surrogate
          [[fallthrough]];
        case 1:
          if ((c = cont(1)) >= 0x40) break;
          res = res << 6 | c;
          ++i;
          if (res < 0x80) break;  // an overlong form
          value = res;
          break;
        default:
          break;
      }
    }
    if (value > 0xFFFF) {
      value -= 0x10000;
      out += static_cast<char16_t>(0xD800 | value >> 10);
      out += static_cast<char16_t>(0xDC00 | (value & 0x3FF));
    } else {
      out += static_cast<char16_t>(value);
    }
  }
  return out;
}

// UTF-16 units; a last lone byte is left out.
std::u16string Utf16Chars(const std::string& bytes, size_t from, bool bigEndian) {
  std::u16string out;
  out.reserve((bytes.size() - from) / 2);
  for (size_t i = from; i + 1 < bytes.size(); i += 2) {
    const auto a = static_cast<unsigned char>(bytes[i]);
    const auto b = static_cast<unsigned char>(bytes[i + 1]);
    out += static_cast<char16_t>(bigEndian ? a << 8 | b : b << 8 | a);
  }
  return out;
}

// The characters up to the first NUL, as the system's string functions see them.
std::u16string UpToNul(const std::u16string& chars) { return chars.substr(0, chars.find(u'\0')); }

std::u16string Trimmed(const std::u16string& chars) {
  size_t first = 0, last = chars.size();
  while (first < last && IsBlank(chars[first])) ++first;
  while (last > first && IsBlank(chars[last - 1])) --last;
  return chars.substr(first, last - first);
}

// A name of the file (up to its first NUL) against a trimmed name asked for.
bool SameName(const std::u16string& name, const std::u16string& wanted) {
  const size_t len = name.find(u'\0') == std::u16string::npos ? name.size() : name.find(u'\0');
  if (len != wanted.size()) return false;
  for (size_t i = 0; i < len; ++i) {
    if (AsciiLower(name[i]) != AsciiLower(wanted[i])) return false;
  }
  return true;
}

// What the system copies of a value or default: quotes removed, at most kMaxChars characters.
std::u16string CopyEntry(const std::u16string& entry) {
  std::u16string value = UpToNul(entry);
  const bool quoted = value.size() >= 2 && (value[0] == u'"' || value[0] == u'\'') &&
                      value.back() == value[0];
  if (quoted) value.erase(0, 1);
  std::u16string out = value.substr(0, kMaxChars);
  // The closing quote goes whenever the value fitted the buffer with one character to spare,
  // which takes the last character instead when the quote itself did not fit.
  if (quoted && value.size() <= kMaxChars + 1) out.pop_back();
  return out;
}

// At most max bytes of code page 936 text, cut at a character boundary.
std::string CutBytes(const std::string& bytes, size_t max) {
  if (bytes.size() <= max) return bytes;
  size_t end = 0;
  while (end < bytes.size()) {
    const size_t n = IsLeadByte936(static_cast<unsigned char>(bytes[end])) ? 2 : 1;
    if (end + n > max) break;
    end += n;
  }
  return bytes.substr(0, end);
}

}  // namespace

TProfileText::TProfileText(const std::string& fileBytes) {
  const auto starts = [&](const char* mark, size_t n) { return fileBytes.compare(0, n, mark, n) == 0; };
  if (starts("\xEF\xBB\xBF", 3)) {
    FEncoding = TProfileEncoding::Utf8;
    Parse(Utf8Chars(fileBytes, 3));
  } else if (starts("\xFF\xFE", 2)) {
    FEncoding = TProfileEncoding::Utf16LE;
    Parse(Utf16Chars(fileBytes, 2, false));
  } else if (starts("\xFE\xFF", 2)) {
    FEncoding = TProfileEncoding::Utf16BE;
    Parse(Utf16Chars(fileBytes, 2, true));
  } else {
    Parse(AnsiChars(fileBytes, false));
  }
}

void TProfileText::Parse(const TChars& text) {
  FSections.push_back(TSection{TChars(), {}, 0});  // the lines before the first section
  const size_t end = text.size();
  size_t next = 0;
  int line = 0;
  while (next < end) {
    size_t start = next;
    ++line;
    while (next < end && text[next] != u'\n' && text[next] != u'\r') ++next;
    size_t stop = next;
    // A run of line ends is taken at once; its lines are counted for the places.
    int breaks = 0;
    while (next < end && (text[next] == u'\n' || text[next] == u'\r')) {
      if (text[next] == u'\r' && next + 1 < end && text[next + 1] == u'\n') ++next;
      ++next;
      ++breaks;
    }
    const int lineNo = line;
    if (breaks > 1) line += breaks - 1;

    while (start < stop && IsBlank(text[start])) ++start;
    while (stop > start && IsBlank(text[stop - 1])) --stop;
    if (start == stop) continue;

    if (text[start] == u'[') {
      size_t close = stop;  // one past the last "]"
      while (close > start && text[close - 1] != u']') --close;
      if (close > start) {
        size_t nameStart = start + 1, nameStop = close - 1;
        while (nameStart < nameStop && IsBlank(text[nameStart])) ++nameStart;
        while (nameStop > nameStart && IsBlank(text[nameStop - 1])) --nameStop;
        FSections.push_back(TSection{text.substr(nameStart, nameStop - nameStart), {}, lineNo});
        continue;
      }
    }

    size_t equals = start;
    while (equals < stop && text[equals] != u'=') ++equals;
    TKey key;
    key.Line = lineNo;
    key.HasValue = equals < stop;
    if (key.HasValue) {
      size_t nameStop = equals, valueStart = equals + 1;
      while (nameStop > start && IsBlank(text[nameStop - 1])) --nameStop;
      while (valueStart < stop && IsBlank(text[valueStart])) ++valueStart;
      key.Name = text.substr(start, nameStop - start);
      key.Value = text.substr(valueStart, stop - valueStart);
    } else {
      key.Name = text.substr(start, stop - start);
    }
    FSections.back().Keys.push_back(std::move(key));
  }
}

TProfileText::TChars TProfileText::NameChars(const std::string& name) const {
  const TChars chars = AnsiChars(name.substr(0, name.find('\0')), true);
  if (FEncoding == TProfileEncoding::Ansi) return chars;
  return Cp936ToUtf16(AnsiBytes(chars));
}

std::string TProfileText::TextBytes(const TChars& chars, bool textChars) const {
  return textChars && FEncoding != TProfileEncoding::Ansi ? Utf16ToCp936(chars) : AnsiBytes(chars);
}

std::string TProfileText::ValueBytes(const TChars& value, bool textChars) const {
  return CutBytes(TextBytes(value, textChars), kMaxBytes);
}

std::vector<TProfileText::TSectionPlace> TProfileText::Places() const {
  std::vector<TSectionPlace> places;
  places.reserve(FSections.size());
  for (const TSection& s : FSections) {
    places.push_back({TextBytes(UpToNul(s.Name), true), s.Line, {}});
    places.back().Keys.reserve(s.Keys.size());
    for (const TKey& k : s.Keys) places.back().Keys.push_back({TextBytes(UpToNul(k.Name), true), k.Line});
  }
  return places;
}

std::string TProfileText::ReadString(const std::string& section, const std::string& key,
                                     const std::string& defaultValue) const {
  const TChars wantedSection = Trimmed(NameChars(section));
  const TChars wantedKey = Trimmed(NameChars(key));
  for (const TSection& s : FSections) {
    if (!SameName(s.Name, wantedSection)) continue;
    // Only the first section of the name is searched, and its first key of the name counts.
    for (const TKey& k : s.Keys) {
      if (!SameName(k.Name, wantedKey)) continue;
      if (k.HasValue) return ValueBytes(CopyEntry(k.Value), true);
      break;
    }
    break;
  }
  // The default loses its trailing spaces, but not its first character.
  TChars value = AnsiChars(defaultValue.substr(0, defaultValue.find('\0')), true);
  size_t len = value.size();
  while (len > 1 && value[len - 1] == u' ') --len;
  value.resize(len);
  return ValueBytes(CopyEntry(value), false);
}
