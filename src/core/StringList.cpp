#include "StringList.h"

#include <algorithm>

void TStringList::SetText(const std::string& text) {
  Lines.clear();
  const size_t end = std::min(text.find('\0'), text.size());
  // The lines are counted first, so that a large script is held in a list of exactly its
  // size instead of one that grew by doubling.
  size_t count = 0;
  for (size_t i = 0; i < end; ++i) {
    if (text[i] == '\n' || (text[i] == '\r' && (i + 1 == end || text[i + 1] != '\n'))) ++count;
  }
  if (end > 0 && text[end - 1] != '\n' && text[end - 1] != '\r') ++count;
  Lines.shrink_to_fit();
  Lines.reserve(count);
  size_t i = 0;
  while (i < end) {
    size_t start = i;
    while (i < end && text[i] != '\r' && text[i] != '\n') ++i;
    Lines.emplace_back(text, start, i - start);
    if (i < end && text[i] == '\r') ++i;
    if (i < end && text[i] == '\n') ++i;
  }
}

std::string TStringList::Text() const {
  size_t total = 0;
  for (const auto& line : Lines) total += line.size() + 2;
  std::string out;
  out.reserve(total);
  for (const auto& line : Lines) {
    out += line;
    out += "\r\n";
  }
  return out;
}
