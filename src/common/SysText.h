// Where the program's texts meet the system. Every text of the program is code page 936 bytes:
// the package's files, the built-in texts, Uninst.log. On the NT family the platform layer
// converts them explicitly to UTF-16 and calls the system's wide functions, so the system's
// own code page (1252 on an English system, 950, 932, UTF-8 ...) never reads them; what the
// system gives back is converted to code page 936. The 9x family has few wide functions: there
// the ANSI functions take the bytes as they are, as before.
#pragma once

#include <cwchar>
#include <string>

// A UTF-16 text as the system's wide functions take and give it. It is a std::u16string, not a
// TWideText: the C++ library's ready-made TWideText would bring all of its 35 KB into
// Setup.exe, while the u16string's members are made for what the program uses. WStr and WBuf
// give the system's view of it (wchar_t has 16 bits on Windows).
using TWideText = std::u16string;
inline const wchar_t* WStr(const TWideText& text) {
  return reinterpret_cast<const wchar_t*>(text.c_str());
}
inline wchar_t* WBuf(TWideText& text) { return reinterpret_cast<wchar_t*>(&text[0]); }
// A text the system wrote, up to its NUL or of the given length.
inline TWideText WideOf(const wchar_t* text) {
  return text != nullptr ? TWideText(reinterpret_cast<const char16_t*>(text), std::wcslen(text))
                         : TWideText();
}
inline TWideText WideOf(const wchar_t* text, size_t length) {
  return TWideText(reinterpret_cast<const char16_t*>(text), length);
}

// True on the NT family, where the program calls the wide functions. Decided once, from the
// system's version query.
bool WideApi();

// Code page 936 to UTF-16, every byte of the text (NULs inside included).
TWideText Cp936ToWide(const std::string& text);
// UTF-16 to code page 936; a character that 936 lacks becomes "?" (never a near match, such
// as "a" for "ä").
std::string WideToCp936(const TWideText& text);
std::string WideToCp936(const wchar_t* text, size_t length);
// True, with out set, when code page 936 holds every character of the text exactly; false when
// one would be lost or replaced (out then holds "?" for it).
bool WideToCp936Exact(const TWideText& text, std::string& out);

// A text of the program as the system's wide functions and COM take it: from code page 936 on
// the NT family; on the 9x family from the system's ANSI code page, which is how its ANSI
// functions read the same bytes.
TWideText SystemWide(const std::string& text);
// A wide text of the system as a text of the program (the reverse of SystemWide).
std::string FromSystemWide(const TWideText& text);

// True when the two texts are equal but for case, compared as the system compares folder names
// (in UTF-16 on the NT family, so that no other code page's letters are folded).
bool SameTextIgnoreCase(const std::string& a, const std::string& b);

// A path that the system gave (a shell folder, the program's folder, the Windows folder, ...)
// as a text of the program: the path itself when code page 936 holds it, else its short (8.3)
// form when 936 holds that (the path must exist). False when neither does; out then holds the
// path with "?" for what 936 lacks, which names no file. (On the 9x family: FromSystemWide.)
bool SystemPathText(const TWideText& path, std::string& out);
std::string SystemPathText(const TWideText& path);
