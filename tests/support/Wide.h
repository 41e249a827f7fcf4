// The tests' own conversions between code page 936 and UTF-16, made here with the system's
// tables of code page 936 and not through the program's platform layer, so that a fault in
// the program's conversions cannot hide in the tests: what a window shows, a file is named or a
// registry value holds is compared with the UTF-16 of the package's code page 936 text.
#pragma once

#include <windows.h>

#include <string>

// The UTF-16 of a code page 936 text (every byte, NULs inside too).
inline std::u16string W936(const std::string& cp936) {
  if (cp936.empty()) return std::u16string();
  std::u16string out(cp936.size(), u'\0');
  const int n = MultiByteToWideChar(936, 0, cp936.data(), static_cast<int>(cp936.size()),
                                    reinterpret_cast<wchar_t*>(&out[0]),
                                    static_cast<int>(out.size()));
  out.resize(n > 0 ? static_cast<size_t>(n) : 0);
  return out;
}

// A UTF-16 text in code page 936; "?" for a character 936 lacks.
inline std::string Cp936Of(const std::u16string& wide) {
  if (wide.empty()) return std::string();
  std::string out(wide.size() * 2, '\0');
  const int n = WideCharToMultiByte(936, WC_NO_BEST_FIT_CHARS,
                                    reinterpret_cast<const wchar_t*>(wide.data()),
                                    static_cast<int>(wide.size()), &out[0],
                                    static_cast<int>(out.size()), "?", nullptr);
  out.resize(n > 0 ? static_cast<size_t>(n) : 0);
  return out;
}

// A UTF-16 text in UTF-8, for failure messages.
inline std::string Utf8Of(const std::u16string& wide) {
  if (wide.empty()) return std::string();
  std::string out(wide.size() * 3, '\0');
  const int n = WideCharToMultiByte(CP_UTF8, 0, reinterpret_cast<const wchar_t*>(wide.data()),
                                    static_cast<int>(wide.size()), &out[0],
                                    static_cast<int>(out.size()), nullptr, nullptr);
  out.resize(n > 0 ? static_cast<size_t>(n) : 0);
  return out;
}

// The system's view of a UTF-16 text (wchar_t has 16 bits on Windows).
inline const wchar_t* WPtr(const std::u16string& text) {
  return reinterpret_cast<const wchar_t*>(text.c_str());
}
