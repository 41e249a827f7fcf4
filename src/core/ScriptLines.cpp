/*
 * Splits a text once into line-start offsets, then cuts single lines out of that one buffer on
 * request; line ends are not stored, so each access scans forward from the line's start to find
 * them.
 */
#include "ScriptLines.h"

#include <algorithm>
#include <cstring>

TScriptLines::TScriptLines(std::string text) : FText(std::move(text)) {
  FEnd = std::min(FText.find('\0'), FText.size());
  if (FEnd > UINT32_MAX) FEnd = UINT32_MAX;
  // The lines are counted first, so that the offsets take exactly their room.
  size_t count = 0;
  for (size_t i = 0; i < FEnd; ++i) {
    // A CR right before an LF is passed over, so the pair counts once: "a\r\n\rb" gives 2 here,
    // and the unended "b" adds the third below.
    if (FText[i] == '\n' || (FText[i] == '\r' && (i + 1 == FEnd || FText[i + 1] != '\n'))) ++count;
  }
  if (FEnd > 0 && FText[FEnd - 1] != '\n' && FText[FEnd - 1] != '\r') ++count;
  FStarts.reserve(count);
  size_t i = 0;
  while (i < FEnd) {
    FStarts.push_back(static_cast<uint32_t>(i));
    while (i < FEnd && FText[i] != '\r' && FText[i] != '\n') ++i;
    if (i < FEnd && FText[i] == '\r') ++i;
    if (i < FEnd && FText[i] == '\n') ++i;
  }
}

namespace {
std::string Joined(const TStringList& list) {
  size_t total = 0;
  for (const std::string& line : list.Lines) total += line.size() + 1;
  std::string text;
  text.reserve(total);
  for (const std::string& line : list.Lines) {
    text += line;
    // The LF after every entry, even the last, keeps an empty entry as an empty line.
    text += '\n';
  }
  return text;
}
}  // namespace

TScriptLines::TScriptLines(const TStringList& list) : TScriptLines(Joined(list)) {}

size_t TScriptLines::EndOf(size_t i) const {
  // No range check: i must be below Count().
  size_t end = FStarts[i];
  while (end < FEnd && FText[end] != '\r' && FText[end] != '\n') ++end;
  return end;
}

std::string TScriptLines::operator[](size_t i) const {
  const size_t start = FStarts[i];
  return FText.substr(start, EndOf(i) - start);
}

void TScriptLines::Trimmed(size_t i, std::string& out, int& column) const {
  const size_t start = FStarts[i];
  size_t first = start, last = EndOf(i);
  while (first < last && static_cast<unsigned char>(FText[first]) <= 32) ++first;
  while (last > first && static_cast<unsigned char>(FText[last - 1]) <= 32) --last;
  // Counted in bytes; a line of blanks alone gives its length plus 1.
  column = static_cast<int>(first - start) + 1;
  out.assign(FText, first, last - first);
}
