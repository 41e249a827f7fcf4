// Profile files and what the system's profile reader (GetPrivateProfileStringA under Wine,
// code page 936) answers for them. The native test checks TProfileText against these answers;
// the Wine test (tests/unit/ProfileCompareTest.cpp) checks the system itself against them.
#pragma once

#include <string>
#include <vector>

// One question put to a profile and its answer. The test passes the first three fields to
// ReadString and compares the result with Expected as hex dumps, so a wrong byte that does not
// print still shows. A Default of "-" tells a miss from an empty value: for the line E="" the
// lookup {"S", "E", "-", ""} passes because the key was found, while {"S", "A", "-", "-"} expects
// the default back.
struct TProfileLookup {
  // The tables fill these by position and all four have the same type, so two swapped entries
  // still compile and merely test something else.
  std::string Section, Key, Default, Expected;
};

// One file with the lookups made in it. The test builds a single TProfileText from File and runs
// the whole list against it, so a case can ask for the same key under several spellings, or under
// a wrong section name, without repeating the file.
struct TProfileCase {
  const char* Name;
  // The raw bytes of the file, line ends and byte-order mark included. Text with NULs has to come
  // through Bytes: a plain literal converts as a C string and stops at the first NUL, which would
  // leave just three bytes of the little-endian UTF-16 file.
  std::string File;
  std::vector<TProfileLookup> Lookups;
};

// Bytes of a literal, NULs included.
template <size_t N>
std::string Bytes(const char (&text)[N]) {
  // N counts the NUL that the compiler adds to a literal, so N - 1 drops that one and keeps those
  // written out. The UTF-16 files depend on this: a \0 written last is the high byte of the final
  // character and must stay.
  return std::string(text, N - 1);
}

// Needed for double-byte characters, since the std::string constructor repeats a single char. The
// result has text.size() * count bytes: 1023 copies of a two-byte character make 2046. A count of
// 0 gives an empty string.
inline std::string Repeat(const std::string& text, size_t count) {
  std::string out;
  out.reserve(text.size() * count);
  for (size_t i = 0; i < count; ++i) out += text;
  return out;
}

// Builds the whole table anew on each call, including strings of 1 MiB, so loop over one result
// instead of calling it per lookup. It is inline because the header may be included by more than
// one source file of a program.
inline std::vector<TProfileCase> ProfileCases() {
  // The same character is E4 B8 AD in UTF-8 and 4E 2D in big-endian UTF-16, and the encoding cases
  // expect these two bytes for both. In the UTF-8 case 1100 copies take 3300 bytes in the file but
  // 2200 once converted; 1023 copies come back, so the limit counts converted bytes.
  const std::string zh = "\xD6\xD0";  // a double-byte character of code page 936
  // Lengths just around the limit of 2047 bytes. With a two-byte character behind it, a2045 makes
  // exactly 2047 and is kept whole, whereas a2046 makes 2048, and as half a character may not
  // stay, 2046 bytes are left. Between quotes, a2046 comes back whole, a2047 loses its last byte,
  // and one byte more gives 2047 again.
  const std::string a2045(2045, 'a'), a2046(2046, 'a'), a2047(2047, 'a');
  // Some literals are split on purpose. A \x escape takes as many hex digits as follow, so
  // "\xA1\xA1" "D" keeps the D from joining the escape, and "?" "?(" keeps two question marks and
  // a parenthesis from being read as a trigraph. Keep such breaks when editing, and add one
  // wherever a letter from a to f or a digit follows an escape.
  return {
      {"line ends: CR LF, lone CR, lone LF and runs of them",
       "[S]\r\nA=1\rB=2\nC=3\r\n\r\n\r\rD=4\n\rE=5",
       {{"S", "A", "", "1"}, {"S", "B", "", "2"}, {"S", "C", "", "3"}, {"S", "D", "", "4"},
        {"S", "E", "", "5"}}},
      {"blanks: TAB LF VT FF CR SUB and space, nothing else",
       "[S]\r\n \t A \x0b= \x0c 1  2 \x1a\t\r\nB=\x1cv\x1f\r\nC=\xA1\xA1v\xA1\xA1\r\n"
       "\xA1\xA1" "D=4\r\n",
       {{"S", "A", "", "1  2"},
        {" S\t", "\tA\x1a ", "", "1  2"},
        {"S", "B", "", "\x1cv\x1f"},
        {"S", "C", "", "\xA1\xA1v\xA1\xA1"},
        {"S", "D", "-", "-"},
        {"S", "\xA1\xA1" "D", "", "4"},
        {"S\xA1\xA1", "A", "-", "-"}}},
      {"section lines: trimmed name up to the last ], text after it ignored",
       "[ S ]\r\nA=1\r\n[T] junk\r\nB=2\r\n[U\r\nC=3\r\n[[V]]\r\nD=4\r\n[W]x]\r\nE=5\r\n"
       "[X=1]\r\nF=6\r\n",
       {{"S", "A", "", "1"}, {"T", "B", "", "2"}, {"T", "[U", "-", "-"}, {"T", "C", "", "3"},
        {"[V]", "D", "", "4"}, {"V", "D", "-", "-"}, {"W]x", "E", "", "5"}, {"W", "E", "-", "-"},
        {"X=1", "F", "", "6"}}},
      {"lines before the first section form the section with the empty name",
       "A=0\r\n[S]\r\nA=1\r\n[]\r\nB=2\r\n",
       {{"", "A", "", "0"}, {"  ", "A", "", "0"}, {"S", "A", "", "1"}, {"", "B", "-", "-"}}},
      {"quotes: a matching pair around the value goes",
       "[S]\r\nA=\"v\"\r\nB='v'\r\nC=\"v'\r\nD=\"\r\nE=\"\"\r\nF=\" v \"\r\nG=\"v\r\nH=v\"\r\n"
       "I=\"a\"b\"\r\nJ='\"v\"'\r\nK=\"\"\"\r\nL=  \"x\"  \r\nM=''\r\n",
       {{"S", "A", "", "v"}, {"S", "B", "", "v"}, {"S", "C", "", "\"v'"}, {"S", "D", "", "\""},
        {"S", "E", "-", ""}, {"S", "F", "", " v "}, {"S", "G", "", "\"v"}, {"S", "H", "", "v\""},
        {"S", "I", "", "a\"b"}, {"S", "J", "", "\"v\""}, {"S", "K", "", "\""}, {"S", "L", "", "x"},
        {"S", "M", "-", ""}}},
      {"no comment lines: a ; or # line is a key like any other",
       "[S]\r\n;A=1\r\n#B=2\r\nC=v ;c\r\n; D = 4\r\n",
       {{"S", ";A", "", "1"}, {"S", "A", "-", "-"}, {"S", "#B", "", "2"}, {"S", "C", "", "v ;c"},
        {"S", "; D", "", "4"}, {"S", ";D", "-", "-"}}},
      {"a line without = is a key without a value: the default, and it hides a later one",
       "[S]\r\nA\r\nA=1\r\nB=2\r\nC\r\nD=\r\n",
       {{"S", "A", "d", "d"}, {"S", "B", "", "2"}, {"S", "C", "d", "d"}, {"S", "D", "d", ""}}},
      {"repeated sections are never read; the first of repeated keys wins",
       "[S]\r\nA=1\r\nA=2\r\n[T]\r\nX=t\r\n[s]\r\nA=3\r\nB=4\r\n",
       {{"S", "A", "", "1"}, {"S", "B", "-", "-"}, {"T", "X", "", "t"}}},
      {"names match without regard to case, for ASCII letters only",
       "[Info]\r\nCaption=x\r\n\xA3\xC1=fullwidth\r\n\xA6\xA1=greek\r\n\xA7\xA1=cyrillic\r\n"
       "\xA2\xF1=numeral\r\n[\xA3\xC2]\r\nX=1\r\n",
       {{"INFO", "caption", "", "x"},
        {"info", "CAPTION", "", "x"},
        {"Info", "\xA3\xC1", "", "fullwidth"},
        {"Info", "\xA3\xE1", "-", "-"},
        {"Info", "\xA6\xC1", "-", "-"},
        {"Info", "\xA7\xD1", "-", "-"},
        {"Info", "\xA2\xA1", "-", "-"},
        {"\xA3\xE2", "X", "-", "-"}}},
      {"NUL bytes end names and values but not lines",
       Bytes("[S]\r\nA=a\0b\r\nK\0x=1\r\nC= \0 \r\nD=\"v\0\"\r\n\0\r\n[T\0U]\r\nE=2\r\n"
             "[V]\0W\r\nF=3\r\n"),
       {{"S", "A", "", "a"}, {"S", "K", "", "1"}, {"S", "C", "-", ""}, {"S", "D", "", "\"v"},
        {"S", "", "-", "-"}, {"T", "E", "", "2"}, {"V", "F", "", "3"}}},
      {"a lead byte takes the next byte along; broken characters read as ?",
       Bytes("[S]\r\nA=ab\x81\r\nB=1\r\nC=\x81 x\r\nD=\x80\xFF\r\nE=\x81\x7f\r\nF=\x81\0x\r\n"
             "G\x81=1\r\nH\x81\r\n=2\r\nI=\x81\x40\xFE\xFE\r\nJ=\x81"),
       {{"S", "A", "", "ab?"},
        {"S", "B", "", "1"},
        {"S", "C", "", "?x"},
        {"S", "D", "", "\x80\xFF"},
        {"S", "E", "", "?"},
        {"S", "F", "", "?"},
        {"S", "G", "-", "-"},
        {"S", "G?1", "-", "-"},
        {"S", "H?", "-", "-"},
        {"S", "", "", "2"},
        {"S", "I", "", "\x81\x40\xFE\xFE"},
        {"S", "J", "", "?"}}},
      {"a lone lead byte at the end of a name or default asked for is dropped",
       "[S]\r\nA=1\r\nA?=2\r\n",
       {{"S\x81", "A\x81", "", "1"}, {"S", "X", "d\x81", "d"}, {"S", "A\xFE", "", "1"}}},
      {"values are cut at 2047 bytes, at a character boundary",
       "[S]\r\nA=" + a2047 + "\r\nB=" + a2047 + "b\r\nC=" + std::string(3000, 'c') +
           "\r\nD=ok\r\nE=" + a2046 + zh + "\r\nF=" + a2045 + zh + "\r\nG=" + Repeat(zh, 1500) +
           "\r\nH=a" + Repeat(zh, 1023) + "\r\n",
       {{"S", "A", "", a2047},
        {"S", "B", "", a2047},
        {"S", "C", "", std::string(2047, 'c')},
        {"S", "D", "", "ok"},
        {"S", "E", "", a2046},
        {"S", "F", "", a2045 + zh},
        {"S", "G", "", Repeat(zh, 1023)},
        {"S", "H", "", "a" + Repeat(zh, 1023)}}},
      {"quoted values at the limit: 2047 characters between the quotes lose one",
       "[S]\r\nA=\"" + a2045 + "\"\r\nB=\"" + a2046 + "\"\r\nC=\"" + a2047 + "\"\r\nD=\"" + a2047 +
           "a\"\r\nE=\"" + Repeat(zh, 1100) + "\"\r\nF=\"" + a2046 + zh + "\"\r\n",
       {{"S", "A", "", a2045},
        {"S", "B", "", a2046},
        {"S", "C", "", a2046},
        {"S", "D", "", a2047},
        {"S", "E", "", Repeat(zh, 1023)},
        {"S", "F", "", a2046}}},
      {"the default loses trailing spaces and quotes",
       "[S]\r\nA=1\r\nB\r\n",
       {{"S", "X", "x  ", "x"},
        {"S", "X", "  ", " "},
        {"S", "X", " ", " "},
        {"S", "X", " x", " x"},
        {"S", "X", "\tx\t", "\tx\t"},
        {"S", "X", "\"d\"", "d"},
        {"S", "X", "'d'  ", "d"},
        {"S", "B", "\"d\" ", "d"},
        {"S", "X", "\"" + a2047 + "\"", a2046},
        {"Missing", "A", "x", "x"}}},
      {"an empty file reads the defaults", "", {{"S", "X", "d", "d"}, {"", "X", "d", "d"}}},
      {"a UTF-8 byte-order mark: the text is UTF-8, read as code page 936",
       "\xEF\xBB\xBF[S]\r\nA=\xE4\xB8\xAD\xE6\x96\x87\r\nB=\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80x\r\n"
       "C=\xFF\xC3(\r\nD=\xC0\x80|\xED\xA0\x80|\xF4\x90\x80\x80|\xE4\xB8x|\xF8\x88\x80\x80\x80|"
       "\xE0\x80\x80|\xF0\x80\x80\x80|\xC2\x80\r\n[\xE4\xB8\xAD]\r\nE=\xE4\xB8\xAD\r\n"
       "F=\"" + Repeat("\xE4\xB8\xAD", 1100) + "\"\r\nG=x\xE4\xB8",
       {{"S", "A", "", "\xD6\xD0\xCE\xC4"},
        {"s", "B", "", "\xA8\xA6\x80??x"},
        {"S", "C", "", "?" "?("},
        {"S", "D", "", "??|??|???|?x|?????|??|???|?"},
        {zh, "E", "", zh},
        {zh, "F", "", Repeat(zh, 1023)},
        {zh, "G", "", "x?"}}},
      {"UTF-16 byte-order marks, little and big endian",
       Bytes("\xFF\xFE[\0S\0]\0\r\0\n\0A\0=\0\x2D\x4E\x87\x65\r\0\n\0B\0=\0'\0x\0'\0"),
       {{"S", "A", "", "\xD6\xD0\xCE\xC4"}, {"S", "B", "", "x"}}},
      {"UTF-16 big endian", Bytes("\xFE\xFF\0[\0S\0]\0\n\0A\0=\x4E\x2D\0 \0x"),
       {{"S", "A", "", zh + " x"}}},
      {"a line of 1 MiB",
       "[S]\r\nA=" + std::string(1 << 20, 'x') + "\r\n" + std::string(1 << 20, 'y') + "\r\nB=" +
           Repeat(zh, 1 << 19) + "\r\nC=after\r\n" + std::string(32766, 'n') + "=long name\r\n",
       {{"S", "A", "", std::string(2047, 'x')},
        {"S", "B", "", Repeat(zh, 1023)},
        {"S", "C", "", "after"},
        {"S", std::string(32766, 'N'), "", "long name"}}},
  };
}
