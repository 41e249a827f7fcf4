// TScriptLines: the lines of Setup.inf as one buffer with the offset of each line. A script of
// a million lines is one block of its bytes and four bytes a line, not a million strings.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "StringList.h"

class TScriptLines {
public:
  TScriptLines() = default;
  // The lines of text as TStringList::SetText splits them: lines end at CR LF, a lone CR or a
  // lone LF; a NUL byte ends the text; a line end at the very end adds no empty line. A text
  // of 4 GiB or more keeps its lines below that size.
  explicit TScriptLines(std::string text);
  // The lines of a list, one each (a line that itself holds a CR, LF or NUL is split there).
  TScriptLines(const TStringList& list);  // NOLINT: a list stands for its lines

  size_t Count() const { return FStarts.size(); }
  // Line i as it stands, without its line end.
  std::string operator[](size_t i) const;
  // Line i without every byte of 32 or lower at both ends, into out (which keeps its buffer
  // from line to line), and the 1-based column at which that text starts.
  void Trimmed(size_t i, std::string& out, int& column) const;

private:
  // Where line i ends (before its line end).
  size_t EndOf(size_t i) const;

  std::string FText;
  size_t FEnd = 0;                // the text's end: its size, or its first NUL
  std::vector<uint32_t> FStarts;  // the offset of each line
};
