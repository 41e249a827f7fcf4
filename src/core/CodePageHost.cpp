// The host build's conversions between code page 936 and UTF-16: through the C library's
// iconv, one character at a time, so that a character it cannot convert becomes "?" without
// losing the rest.
#include <iconv.h>

#include "CodePage.h"

namespace {

// One conversion descriptor, closed when it goes.
class TIconv {
public:
  TIconv(const char* to, const char* from) : FHandle(iconv_open(to, from)) {}
  ~TIconv() {
    if (FHandle != reinterpret_cast<iconv_t>(-1)) iconv_close(FHandle);
  }
  TIconv(const TIconv&) = delete;
  TIconv& operator=(const TIconv&) = delete;

  // The bytes converted, or false when the descriptor or the conversion fails.
  bool Convert(const char* in, size_t inSize, std::string& out) {
    if (FHandle == reinterpret_cast<iconv_t>(-1)) return false;
    iconv(FHandle, nullptr, nullptr, nullptr, nullptr);
    char buffer[16];
    char* inPtr = const_cast<char*>(in);
    char* outPtr = buffer;
    size_t outLeft = sizeof buffer;
    if (iconv(FHandle, &inPtr, &inSize, &outPtr, &outLeft) == static_cast<size_t>(-1)) return false;
    out.assign(buffer, sizeof buffer - outLeft);
    return true;
  }

private:
  iconv_t FHandle;
};

}  // namespace

std::u16string Cp936ToUtf16(const std::string& text) {
  TIconv conv("UTF-16LE", "CP936");
  std::u16string out;
  std::string units;
  for (size_t i = 0; i < text.size();) {
    const size_t n = IsLeadByte936(static_cast<unsigned char>(text[i])) && i + 1 < text.size() ? 2 : 1;
    if (conv.Convert(text.data() + i, n, units) && units.size() == 2) {
      out += static_cast<char16_t>(static_cast<unsigned char>(units[0]) |
                                   static_cast<unsigned char>(units[1]) << 8);
    } else {
      out += u'?';
    }
    i += n;
  }
  return out;
}

std::string Utf16ToCp936(const std::u16string& text) {
  TIconv conv("CP936", "UTF-16LE");
  std::string out, bytes;
  for (char16_t unit : text) {
    const char in[2] = {static_cast<char>(unit & 0xFF), static_cast<char>(unit >> 8)};
    if (unit >= 0xD800 && unit <= 0xDFFF) {
      out += '?';
    } else if (conv.Convert(in, 2, bytes)) {
      out += bytes;
    } else {
      out += '?';
    }
  }
  return out;
}
