// The portable core's conversions in the Windows programs: the system's tables of code page
// 936, whatever the system's own code page.
#include <windows.h>

#include "CodePage.h"

std::u16string Cp936ToUtf16(const std::string& text) {
  if (text.empty()) return std::u16string();
  const int size = static_cast<int>(text.size());
  std::u16string out(text.size(), u'\0');
  const int n = MultiByteToWideChar(936, 0, text.data(), size,
                                    reinterpret_cast<wchar_t*>(&out[0]), size);
  out.resize(n > 0 ? n : 0);
  return out;
}

std::string Utf16ToCp936(const std::u16string& text) {
  if (text.empty()) return std::string();
  const int size = static_cast<int>(text.size());
  std::string out(text.size() * 2, '\0');
  const int n = WideCharToMultiByte(936, 0, reinterpret_cast<const wchar_t*>(text.data()), size,
                                    &out[0], size * 2, nullptr, nullptr);
  out.resize(n > 0 ? n : 0);
  return out;
}
