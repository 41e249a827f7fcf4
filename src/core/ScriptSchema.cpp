#include "ScriptSchema.h"

#include "Text.h"

TCommandKind KeywordKind(const std::string& name) {
  // Most other names are told by their length alone.
  if (name.size() < kKeywordMinLength || name.size() > kKeywordMaxLength) return ckNone;
  for (const TScriptKeyword& k : kScriptKeywords) {
    if (name.compare(k.Name) == 0) return k.Kind;
  }
  return ckNone;
}

bool IsScriptRootName(const std::string& name) {
  for (const char* root : kScriptRootNames) {
    if (name == root) return true;
  }
  return false;
}

namespace {
// True when ".exe", in any case, starts at pos (at least four bytes must follow pos).
bool IsExeAt(const std::string& text, size_t pos) {
  static const char kExe[] = ".exe";
  for (size_t k = 0; k < 4; ++k) {
    char c = text[pos + k];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != kExe[k]) return false;
  }
  return true;
}

}  // namespace

size_t ServiceProgramEnd(const std::string& path) {
  for (size_t i = 0; i + 4 <= path.size(); i += CharLength(path, i)) {
    const size_t end = i + 4;
    if ((end == path.size() || path[end] == ' ' || path[end] == '\t') && IsExeAt(path, i)) return end;
  }
  return std::string::npos;
}
