// Small helpers that the checker's parts share: the two files' names, registry root names,
// ASCII case, "did you mean" distances and quoting.
#pragma once

#include <algorithm>
#include <string>
#include <vector>

#include "ScriptSchema.h"
#include "Text.h"

namespace checker {

const char kScriptName[] = "Resource\\Setup.inf";
const char kInterfaceName[] = "Resource\\interface.ini";

inline bool IsRootName(const std::string& name) { return IsScriptRootName(name); }

inline char AsciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; }

inline std::string Lower(std::string text) {
  for (char& c : text) c = AsciiLower(c);
  return text;
}

inline bool StartsWithIgnoringCase(const std::string& text, const std::string& prefix) {
  return text.size() >= prefix.size() && Lower(text.substr(0, prefix.size())) == Lower(prefix);
}

// Why a root name is not one: the hints that catch the usual slips.
inline std::string RootHint(const std::string& name) {
  const std::string trimmed = Trim(name);
  for (const char* root : kScriptRootNames) {
    if (trimmed == root) return "; blanks around the root name are not removed";
    if (Lower(trimmed) == Lower(root)) return std::string("; root names are case-sensitive: \"") + root + "\"";
  }
  if (trimmed.rfind("HK", 0) == 0 && trimmed.size() <= 4)
    return "; short forms such as HKLM are not known";
  std::string known = "; known roots: ";
  for (const char* root : kScriptRootNames) known += std::string(root == kScriptRootNames[0] ? "" : ", ") + root;
  return known;
}

// Edit distance, ignoring ASCII case, for "did you mean".
inline size_t Distance(const std::string& a0, const std::string& b0) {
  const std::string a = Lower(a0), b = Lower(b0);
  std::vector<size_t> row(b.size() + 1);
  for (size_t j = 0; j <= b.size(); ++j) row[j] = j;
  for (size_t i = 1; i <= a.size(); ++i) {
    size_t diagonal = row[0];
    row[0] = i;
    for (size_t j = 1; j <= b.size(); ++j) {
      const size_t up = row[j];
      row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] != b[j - 1])});
      diagonal = up;
    }
  }
  return row[b.size()];
}

inline std::string Quote(const std::string& text) { return "\"" + text + "\""; }

}  // namespace checker
