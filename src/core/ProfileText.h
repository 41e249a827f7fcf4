// TProfileText: a profile file read from its bytes with the rules of the system's profile
// reader (GetPrivateProfileStringA as Wine implements it) under code page 936, so that a
// program without that system reads interface.ini exactly as Setup.exe does.
//
// The rules, each measured against the system (tests/unit/ProfileCompareTest.cpp):
// - Encoding: a file starting with EF BB BF is UTF-8, one starting with FF FE or FE FF is
//   UTF-16 (little or big endian); the mark is not part of the text, and values are handed
//   out converted to code page 936 (a character without one becomes "?"). Any other file is
//   code page 936: a lead byte (0x81-0xFE) and the byte after it are one character; when that
//   byte is no trail byte (0x40-0x7E, 0x80-0xFE), or the lead byte ends the file, the two (or
//   the one) read as "?", except that a NUL after a lead byte stays a character of its own.
// - Lines end at every run of CR and LF characters (CR LF, lone CR, lone LF, blank lines).
//   Blanks are TAB, LF, VT, FF, CR, SUB (0x1A) and space; they are removed around every line,
//   around names, and between "=" and the value. Nothing else counts as blank (0x1C-0x1F,
//   the ideographic space A1 A1).
// - A line starting with "[" that holds a "]" opens a section named by the text between the
//   "[" and the LAST "]", trimmed; whatever follows that "]" is ignored. A "[" line without
//   "]" is an ordinary line.
// - Other lines are keys: the name before the first "=", the value after it. A line without
//   "=" is a key without a value, which reads as the default. There are no comment lines:
//   ";Key=1" is the key ";Key", and text after the value (" ;note") belongs to the value.
// - Lines before the first section form a section with the empty name; "[]" later opens
//   another section of that name.
// - Names match without regard to case for the ASCII letters only; the names asked for are
//   trimmed of blanks too. Only the first section of a name is searched (a repeated section
//   is never read) and in it the first key of the name wins, also a key without a value.
// - A NUL byte ends a name or a value where they are compared or handed out, but not the
//   line: "K\0x=1" is the key "K" with the value "1".
// - Quotes: a value of at least two characters whose first character is " or ' and whose
//   last character is the same loses both; a lone quote or unmatched quotes stay.
// - Length: at most 2047 characters of a value are taken, then at most 2047 bytes of them,
//   cut at a character boundary. A value with exactly 2047 characters between its quotes
//   loses the last of them as well.
// - Default: trailing spaces (0x20 only) are removed, but never the first character; then the
//   quotes rule applies. A byte that is a lone lead byte at the end of a name or of the default
//   is dropped, as is everything from a NUL on.
//
// The file itself is the caller's: when the system cannot open it for another reason than its
// absence (a missing folder, no access), it hands out the default with its trailing spaces
// removed but its quotes kept.
//
// Not modelled: names asked for of more than 32766 characters (the system cannot convert
// them), a last lone byte of a UTF-16 file, and the system's caching of files between reads.
#pragma once

#include <string>
#include <vector>

#include "Profile.h"

enum class TProfileEncoding { Ansi, Utf8, Utf16LE, Utf16BE };

class TProfileText : public TProfile {
public:
  // Takes the whole content of the file; an empty or missing file is an empty text.
  explicit TProfileText(const std::string& fileBytes);

  std::string ReadString(const std::string& section, const std::string& key,
                         const std::string& defaultValue) const override;

  // How the file's text was read (from its byte-order mark).
  TProfileEncoding Encoding() const { return FEncoding; }

  // The sections and keys as the reader sees them, in the order of the file, with the line
  // each stands on (from 1; lines end at CR LF, a lone CR or a lone LF). The first section
  // holds the keys before any "[" line and has the line 0. Names are code page 936 text up to
  // their first NUL, as they are compared.
  struct TKeyPlace {
    std::string Name;
    int Line;
  };
  struct TSectionPlace {
    std::string Name;
    int Line;
    std::vector<TKeyPlace> Keys;
  };
  std::vector<TSectionPlace> Places() const;

private:
  // Characters of the text: for a code page 936 file a single byte, or lead byte * 256 +
  // trail byte; for a file with a byte-order mark, UTF-16 code units.
  using TChars = std::u16string;

  struct TKey {
    TChars Name;
    TChars Value;
    bool HasValue;
    int Line;
  };
  struct TSection {
    TChars Name;
    std::vector<TKey> Keys;
    int Line;
  };

  void Parse(const TChars& text);
  // A name asked for, in the characters of the text.
  TChars NameChars(const std::string& name) const;
  // Characters as code page 936 bytes: those of the text (textChars) or of a caller's name.
  std::string TextBytes(const TChars& chars, bool textChars) const;
  // A value's characters as code page 936 bytes, cut to what the reader hands out.
  std::string ValueBytes(const TChars& value, bool textChars) const;

  TProfileEncoding FEncoding = TProfileEncoding::Ansi;
  std::vector<TSection> FSections;
};
