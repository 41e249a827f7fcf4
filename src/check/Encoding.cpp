#include "Encoding.h"

#include <utility>

namespace {

// Length of the valid UTF-8 sequence at i (2 to 4), or 0.
size_t Utf8SequenceAt(const std::string& bytes, size_t i, size_t end) {
  const auto b = static_cast<unsigned char>(bytes[i]);
  size_t n = b >= 0xC2 && b <= 0xDF ? 2 : b >= 0xE0 && b <= 0xEF ? 3 : b >= 0xF0 && b <= 0xF4 ? 4 : 0;
  if (n == 0 || i + n > end) return 0;
  for (size_t k = 1; k < n; ++k) {
    if ((static_cast<unsigned char>(bytes[i + k]) & 0xC0) != 0x80) return 0;
  }
  return n;
}

// The line and column (from 1) of a byte, lines ending as TStringList::SetText ends them.
std::pair<int, int> PlaceOf(const std::string& bytes, size_t pos) {
  int line = 1;
  size_t lineStart = 0;
  for (size_t i = 0; i < pos; ++i) {
    if (bytes[i] == '\n' || (bytes[i] == '\r' && bytes[i + 1] != '\n')) {
      ++line;
      lineStart = i + 1;
    }
  }
  return {line, static_cast<int>(pos - lineStart) + 1};
}

}  // namespace

void CheckEncoding(const std::string& fileName, const std::string& bytes, bool profile,
                   TDiagnostics& diagnostics) {
  const bool utf16 = bytes.size() >= 2 && ((bytes[0] == '\xFF' && bytes[1] == '\xFE') ||
                                           (bytes[0] == '\xFE' && bytes[1] == '\xFF'));
  if (utf16) {
    // The profile reader takes UTF-16 with its mark; the script and text files are bytes.
    if (!profile)
      diagnostics.Add(fileName, 1, 1, "encoding-utf16", "the file is UTF-16 text; save it as code page 936");
    return;
  }
  size_t start = 0;
  if (bytes.compare(0, 3, "\xEF\xBB\xBF") == 0) {
    diagnostics.Add(fileName, 1, 1, "encoding-bom",
                    "the file starts with a UTF-8 byte-order mark; save it as code page 936 without one");
    start = 3;
  }
  const size_t nul = bytes.find('\0');
  const size_t end = nul == std::string::npos ? bytes.size() : nul;

  // Most scripts are mostly ASCII: runs of it are passed over in both scans.
  auto skipAscii = [&](size_t i) {
    while (i < end && static_cast<unsigned char>(bytes[i]) < 0x80) ++i;
    return i;
  };
  // UTF-8 text: every byte above 0x7F is part of a well-formed sequence, and there is one.
  bool utf8 = true;
  size_t firstMultibyte = std::string::npos;
  for (size_t i = skipAscii(start); i < end; i = skipAscii(i)) {
    const size_t n = Utf8SequenceAt(bytes, i, end);
    if (n == 0) {
      utf8 = false;
      break;
    }
    if (firstMultibyte == std::string::npos) firstMultibyte = i;
    i += n;
  }
  if (utf8 && firstMultibyte != std::string::npos && start == 0) {
    const auto place = PlaceOf(bytes, firstMultibyte);
    diagnostics.Add(fileName, place.first, place.second, "encoding-utf8",
                    "the file is UTF-8 text; Setup.exe reads it as code page 936, so its Chinese texts come out garbled");
  } else if (!utf8 || start == 0) {
    // Code page 936: a lead byte 0x81-0xFE followed by a trail byte 0x40-0x7E or 0x80-0xFE.
    int reported = 0;
    for (size_t i = skipAscii(start); i < end; i = skipAscii(i)) {
      const auto b = static_cast<unsigned char>(bytes[i]);
      const auto trail = i + 1 < end ? static_cast<unsigned char>(bytes[i + 1]) : 0;
      if (b == 0x80) {
        ++i;
      } else if (b != 0xFF && ((trail >= 0x40 && trail <= 0x7E) || (trail >= 0x80 && trail <= 0xFE))) {
        i += 2;
      } else {
        if (++reported <= 10) {
          static const char kHex[] = "0123456789ABCDEF";
          std::string shown = "0x";
          shown += kHex[b >> 4];
          shown += kHex[b & 15];
          const auto place = PlaceOf(bytes, i);
          diagnostics.Add(fileName, place.first, place.second, "encoding-cp936",
                          "the byte " + shown + " starts no character of code page 936" +
                              (reported == 10 ? " (further ones in this file are not reported)" : ""));
        }
        ++i;  // the bytes after it are checked from the next one on
      }
    }
  }
  if (nul != std::string::npos) {
    const auto place = PlaceOf(bytes, nul);
    diagnostics.Add(fileName, place.first, place.second, "encoding-nul",
                    profile ? "a NUL byte: the rest of this line is never read"
                            : "a NUL byte: the file is read only up to here");
  }
}
