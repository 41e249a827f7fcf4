/*
 * Converts between the program's code page 936 bytes and UTF-16, and decides which family of
 * system functions is used. WideApi() answers that once, and SystemWide, FromSystemWide,
 * SameTextIgnoreCase and SystemPathText follow it. ToCp936 does the work for the WideToCp936 forms
 * and can report whether anything was replaced; SystemPathText relies on that report to choose
 * between a path and its short form. A conversion that fails gives an empty text.
 */
#include "SysText.h"

#include <windows.h>

#include "SysPlatform.h"

namespace {
const UINT kCodePage = 936;
}

bool WideApi() {
  // The static is set at the first call; a failed version query gives 0 there and so means ANSI
  // calls for the whole run.
  static const bool wide = GetPlatformId() == VER_PLATFORM_WIN32_NT;
  return wide;
}

TWideText Cp936ToWide(const std::string& text) {
  if (text.empty()) return TWideText();
  const int size = static_cast<int>(text.size());
  // A byte never gives more than one UTF-16 unit in code page 936.
  TWideText out(text.size(), u'\0');
  // The length is passed, so NULs inside do not end the text. Example: one ASCII letter and one
  // two-byte character are 3 bytes; out starts with 3 units and shrinks to 2.
  const int n = MultiByteToWideChar(kCodePage, 0, text.data(), size, WBuf(out), size);
  out.resize(n > 0 ? static_cast<size_t>(n) : 0);
  return out;
}

namespace {
std::string ToCp936(const wchar_t* text, size_t length, bool* exact) {
  if (length == 0) {
    if (exact != nullptr) *exact = true;
    return std::string();
  }
  const int size = static_cast<int>(length);
  // Two bytes are the most that code page 936 needs for one UTF-16 unit.
  std::string out(length * 2, '\0');
  BOOL usedDefault = FALSE;
  // No near matches: a character 936 lacks becomes the default character, and says so.
  const int n = WideCharToMultiByte(kCodePage, WC_NO_BEST_FIT_CHARS, text, size, &out[0],
                                    size * 2, "?", &usedDefault);
  out.resize(n > 0 ? static_cast<size_t>(n) : 0);
  if (exact != nullptr) *exact = n > 0 && !usedDefault;
  return out;
}
}  // namespace

std::string WideToCp936(const wchar_t* text, size_t length) {
  return ToCp936(text, length, nullptr);
}

std::string WideToCp936(const TWideText& text) {
  return ToCp936(WStr(text), text.size(), nullptr);
}

bool WideToCp936Exact(const TWideText& text, std::string& out) {
  bool exact = false;
  out = ToCp936(WStr(text), text.size(), &exact);
  return exact;
}

TWideText SystemWide(const std::string& text) {
  if (WideApi()) return Cp936ToWide(text);
  if (text.empty()) return TWideText();
  const int size = static_cast<int>(text.size());
  TWideText out(text.size(), u'\0');
  const int n = MultiByteToWideChar(CP_ACP, 0, text.data(), size, WBuf(out), size);
  out.resize(n > 0 ? static_cast<size_t>(n) : 0);
  return out;
}

std::string FromSystemWide(const TWideText& text) {
  if (WideApi()) return WideToCp936(text);
  if (text.empty()) return std::string();
  const int size = static_cast<int>(text.size());
  std::string out(text.size() * 2, '\0');
  const int n =
      WideCharToMultiByte(CP_ACP, 0, WStr(text), size, &out[0], size * 2, nullptr, nullptr);
  out.resize(n > 0 ? static_cast<size_t>(n) : 0);
  return out;
}

bool SameTextIgnoreCase(const std::string& a, const std::string& b) {
  if (WideApi()) {
    const TWideText x = Cp936ToWide(a), y = Cp936ToWide(b);
    // CompareString returns 0 on failure, which is not CSTR_EQUAL, so an error counts as
    // different.
    return CompareStringW(LOCALE_SYSTEM_DEFAULT, NORM_IGNORECASE, WStr(x), static_cast<int>(x.size()),
                          WStr(y), static_cast<int>(y.size())) == CSTR_EQUAL;
  }
  return CompareStringA(LOCALE_SYSTEM_DEFAULT, NORM_IGNORECASE, a.data(), static_cast<int>(a.size()),
                        b.data(), static_cast<int>(b.size())) == CSTR_EQUAL;
}

bool SystemPathText(const TWideText& path, std::string& out) {
  if (!WideApi()) {
    out = FromSystemWide(path);
    return true;
  }
  if (WideToCp936Exact(path, out)) return true;
  // The short name exists for programs that cannot hold the long one.
  const DWORD size = GetShortPathNameW(WStr(path), nullptr, 0);
  // Without a buffer the result counts the NUL, with one it does not: a size of 12 leads to a
  // length of 11 below. 0 means failure, such as a path that does not exist.
  if (size == 0) return false;
  TWideText buffer(size + 1, u'\0');
  const DWORD length = GetShortPathNameW(WStr(path), WBuf(buffer), size + 1);
  std::string shortText;
  // shortText keeps a failed attempt away from out, which still holds the "?" form. Where the
  // volume has no short names, the long path comes back and fails the exact test again.
  if (length == 0 || length > size || !WideToCp936Exact(buffer.substr(0, length), shortText)) {
    return false;
  }
  out = shortText;
  return true;
}

std::string SystemPathText(const TWideText& path) {
  std::string out;
  SystemPathText(path, out);
  return out;
}
