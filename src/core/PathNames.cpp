/*
 * Compares, normalizes and splits paths as text, stepping by whole characters because the second
 * byte of a double-byte character can have the value of a backslash or a letter. The folder test
 * combines the first two: it normalizes both paths, then compares the start of the path with the
 * folder.
 */
#include "PathNames.h"

#include "Text.h"

namespace {

char AsciiLower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

}  // namespace

bool SameFileName(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size();) {
    const size_t n = CharLength(a, i);
    if (CharLength(b, i) != n) return false;
    if (n == 1 ? AsciiLower(a[i]) != AsciiLower(b[i]) : a.compare(i, n, b, i, n) != 0) {
      return false;
    }
    i += n;
  }
  return true;
}

std::string NormalizeUninstPath(const std::string& path) {
  std::string out;
  out.reserve(path.size());
  for (size_t i = 0; i < path.size();) {
    const size_t n = CharLength(path, i);
    const char c = n == 1 && path[i] == '/' ? '\\' : path[i];
    // A backslash right after another one is dropped, but for the second of a network path's
    // leading pair.
    const bool doubled = n == 1 && c == '\\' && !out.empty() && EndsWithChar(out, '\\');
    if (doubled && out.size() == 1) {
      out += c;
    } else if (!doubled) {
      if (n == 1) {
        out += c;
      } else {
        out.append(path, i, n);
      }
    }
    i += n;
  }
  // A drive root such as "C:\" keeps its backslash, while "C:/App//" becomes "C:\App".
  const bool driveRoot = out.size() == 3 && out[1] == ':';
  if (!driveRoot && out.size() > 2 && EndsWithChar(out, '\\')) out.pop_back();
  return out;
}

bool PathInFolder(const std::string& path, const std::string& folder) {
  std::string base = NormalizeUninstPath(folder);
  if (base.empty()) return false;
  // The closing backslash keeps "C:\Apps\x" out of "C:\App". The folder itself is not longer than
  // base, so it does not count as inside.
  if (!EndsWithChar(base, '\\')) base += '\\';
  const std::string full = NormalizeUninstPath(path);
  return full.size() > base.size() && SameFileName(full.substr(0, base.size()), base);
}

std::vector<std::string> PathParts(const std::string& path, size_t pos) {
  // Starting with one empty part means an empty rest still gives one part, and two backslashes in
  // a row give an empty part between them.
  std::vector<std::string> parts(1);
  for (size_t i = pos; i < path.size();) {
    const size_t n = CharLength(path, i);
    if (n == 1 && path[i] == '\\') {
      parts.emplace_back();
    } else {
      parts.back().append(path, i, n);
    }
    i += n;
  }
  return parts;
}
