#include "Text.h"

#include "Exception.h"

size_t CharLength(const std::string& text, size_t pos) {
  const auto b = static_cast<unsigned char>(text[pos]);
  if (pos + 1 < text.size() && IsLeadByte936(b)) return 2;
  return 1;
}

size_t FindText(const std::string& text, const std::string& what, size_t from) {
  if (what.empty()) return std::string::npos;
  // The library's search finds each candidate; the characters are walked up to it to see
  // whether it starts at a boundary (not at the second byte of a double-byte character).
  size_t i = from;
  for (;;) {
    const size_t candidate = text.find(what, i);
    if (candidate == std::string::npos) return std::string::npos;
    while (i < candidate) i += CharLength(text, i);
    if (i == candidate) return candidate;
  }
}

bool EndsWithChar(const std::string& text, char c) {
  if (text.empty() || text.back() != c) return false;
  // Walk the characters to see whether the last byte starts one of its own.
  size_t i = 0;
  const size_t last = text.size() - 1;
  while (i < last) i += CharLength(text, i);
  return i == last;
}

namespace {
char AsciiLower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// True when what occurs at pos, character by character: a double-byte character of what
// matches only the same double-byte character of text, a single byte only a single byte.
bool MatchesIgnoreCase(const std::string& text, size_t pos, const std::string& what) {
  size_t i = pos, j = 0;
  while (j < what.size()) {
    if (i >= text.size()) return false;
    const size_t n = CharLength(what, j);
    if (CharLength(text, i) != n) return false;
    if (n == 1 ? AsciiLower(text[i]) != AsciiLower(what[j]) : text.compare(i, n, what, j, n) != 0)
      return false;
    i += n;
    j += n;
  }
  return true;
}

// Every occurrence that matches(pos) finds at a character boundary is replaced; the
// inserted text is not searched again.
template <class Match>
std::string ReplaceMatches(const std::string& text, const std::string& what,
                           const std::string& with, Match matches) {
  if (what.empty()) return text;
  std::string out;
  out.reserve(text.size());
  size_t i = 0;
  while (i < text.size()) {
    if (matches(i)) {
      out += with;
      i += what.size();
    } else {
      size_t n = CharLength(text, i);
      out.append(text, i, n);
      i += n;
    }
  }
  return out;
}
}  // namespace

std::string ReplaceAll(const std::string& text, const std::string& what, const std::string& with) {
  std::string out;
  size_t done = 0;
  for (size_t at = FindText(text, what); at != std::string::npos;
       at = FindText(text, what, done)) {
    out.append(text, done, at - done);
    out += with;
    done = at + what.size();
  }
  if (done == 0) return text;  // no occurrence: the common case, one copy
  out.append(text, done, std::string::npos);
  return out;
}

std::string ReplaceAllIgnoreCase(const std::string& text, const std::string& what,
                                 const std::string& with) {
  return ReplaceMatches(text, what, with,
                        [&](size_t i) { return MatchesIgnoreCase(text, i, what); });
}

std::string Trim(const std::string& text) {
  size_t first = 0, last = text.size();
  while (first < last && static_cast<unsigned char>(text[first]) <= 32) ++first;
  while (last > first && static_cast<unsigned char>(text[last - 1]) <= 32) --last;
  return text.substr(first, last - first);
}

bool SplitAt(const std::string& text, std::string& left, std::string& right,
             const std::string& separator) {
  if (&text == &left || &text == &right) {
    const std::string copy = text;  // the same variable passed twice
    return SplitAt(copy, left, right, separator);
  }
  const std::string& sep = separator.empty() ? std::string("=") : separator;
  const size_t pos = FindText(text, sep);
  if (pos == std::string::npos) {
    left.assign(text);
    right.clear();
    return false;
  }
  // assign keeps the buffers of left and right, so a caller that splits line after line
  // into the same fields allocates only when a part outgrows them.
  left.assign(text, 0, pos);
  right.assign(text, pos + sep.size(), std::string::npos);
  return true;
}

std::string AddBackslash(const std::string& text) {
  std::string s = Trim(text);
  if (!EndsWithChar(s, '\\')) s += '\\';
  return s;
}

std::string RemoveBackslash(const std::string& text) {
  std::string s = Trim(text);
  if (EndsWithChar(s, '\\')) s.pop_back();
  return s;
}

namespace {
size_t NameStart(const std::string& path) {
  size_t start = 0;
  for (size_t i = 0; i < path.size(); i += CharLength(path, i)) {
    if (path[i] == '\\' || path[i] == ':') start = i + 1;
  }
  return start;
}
}  // namespace

std::string ExtractFilePath(const std::string& path) { return path.substr(0, NameStart(path)); }
std::string ExtractFileName(const std::string& path) { return path.substr(NameStart(path)); }

std::string FormatMsg(const std::string& pattern, const std::string& a, const std::string& b) {
  std::string out;
  out.reserve(pattern.size() + a.size() + b.size());
  int filled = 0;
  for (size_t i = 0; i < pattern.size(); ++i) {
    if (pattern[i] == '%' && i + 1 < pattern.size() && pattern[i + 1] == 's') {
      out += filled == 0 ? a : filled == 1 ? b : std::string();
      ++filled;
      ++i;
    } else {
      out += pattern[i];
    }
  }
  return out;
}

namespace {

// Value of one hex digit, -1 for any other character.
int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

}  // namespace

int32_t HexToInt(const std::string& text) {
  // Unsigned arithmetic: digits shifted out at the top are dropped, without overflow.
  uint32_t value = 0;
  for (char c : text) {
    int digit = HexDigit(c);
    if (digit >= 0) value = (value << 4) | static_cast<uint32_t>(digit);
  }
  return static_cast<int32_t>(value);
}

uint8_t HexToByte(const std::string& text) {
  if (text.size() < 2) return 0;
  return static_cast<uint8_t>(HexToInt(text.substr(0, 2)));
}

Exception::Exception(const std::string& message) : FMessage(message) {}
Exception::~Exception() = default;
const char* Exception::what() const noexcept { return FMessage.c_str(); }
