#include "StringList.h"

void TStringList::SetText(const std::string& text) {
  Lines.clear();
  const size_t end = text.find('\0') == std::string::npos ? text.size() : text.find('\0');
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
