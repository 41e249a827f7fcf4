#include "UninstPlan.h"

#include "ScriptParser.h"
#include "Text.h"

namespace {

const char* const kRootNames[] = {"HKEY_CLASSES_ROOT", "HKEY_CURRENT_USER", "HKEY_LOCAL_MACHINE",
                                  "HKEY_USERS", "HKEY_CURRENT_CONFIG"};

char AsciiLower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool IsDriveLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// The components of a normalised path, split at backslashes on character boundaries; the
// drive ("C:") or the two empty names before a network server are components too.
std::vector<std::string> Components(const std::string& path) {
  std::vector<std::string> parts(1);
  for (size_t i = 0; i < path.size();) {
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

// A root name of the five and a key path: "ROOT\path" split at its first backslash, the
// path's doubled backslashes folded and its outer backslashes dropped. Fills the step or sets
// its refusal.
void ParseRegKey(const std::string& rootAndPath, TUninstStep& step) {
  std::string root, path;
  SplitAt(rootAndPath, root, path, "\\");
  bool known = false;
  for (const char* name : kRootNames) known = known || root == name;
  if (!known) {
    step.Kind = ukRefused;
    step.Reason = "未知的注册表根键";
    return;
  }
  path = FoldBackslashes(path);
  while (!path.empty() && path[0] == '\\') path.erase(0, 1);
  while (EndsWithChar(path, '\\')) path.pop_back();
  if (path.empty()) {
    step.Kind = ukRefused;
    step.Reason = "不能删除注册表根键";
    return;
  }
  step.RootName = root;
  step.KeyPath = path;
}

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
  const bool driveRoot = out.size() == 3 && out[1] == ':';
  if (!driveRoot && out.size() > 2 && EndsWithChar(out, '\\')) out.pop_back();
  return out;
}

bool PathInFolder(const std::string& path, const std::string& folder) {
  std::string base = NormalizeUninstPath(folder);
  if (base.empty()) return false;
  if (!EndsWithChar(base, '\\')) base += '\\';
  const std::string full = NormalizeUninstPath(path);
  return full.size() > base.size() && SameFileName(full.substr(0, base.size()), base);
}

std::string PathRefusal(const std::string& rawPath, const TProtectedFolders& folders) {
  const std::string path = NormalizeUninstPath(rawPath);
  const bool drive = path.size() >= 3 && IsDriveLetter(path[0]) && path[1] == ':' &&
                     path[2] == '\\';
  const bool network = path.size() >= 3 && path[0] == '\\' && path[1] == '\\';
  if (!drive && !network) return "不是完整的路径";
  for (size_t i = 0; i < path.size();) {
    const size_t n = CharLength(path, i);
    if (n == 1) {
      const char c = path[i];
      const bool badColon = c == ':' && !(drive && i == 1);
      if (badColon || c == '*' || c == '?' || c == '<' || c == '>' || c == '|' || c == '"' ||
          static_cast<unsigned char>(c) < 32) {
        return "含有通配符或非法字符";
      }
    }
    i += n;
  }
  const std::vector<std::string> parts = Components(path);
  // The parts after the drive, or after "\\server\share".
  const size_t first = drive ? 1 : 4;
  if (parts.size() <= first || (parts.size() == first + 1 && parts[first].empty())) {
    return "是驱动器或共享的根目录";
  }
  if (network && (parts[2].empty() || parts[3].empty())) return "不是完整的路径";
  for (size_t i = first; i < parts.size(); ++i) {
    const std::string& part = parts[i];
    if (part == "." || part == "..") return "含有 \"..\" 或 \".\" 部分";
    // Windows drops a trailing dot or blank of a name: "C:\Windows." is the Windows folder.
    if (part.empty() || EndsWithChar(part, '.') || EndsWithChar(part, ' ')) {
      return "含有以点或空格结尾的部分";
    }
  }
  for (const std::string& folder : folders.Folders) {
    const std::string protectedPath = NormalizeUninstPath(folder);
    if (!protectedPath.empty() && SameFileName(path, protectedPath)) return "是受保护的系统目录";
  }
  return std::string();
}

TUninstStep ParseUninstLine(const std::string& line, const TProtectedFolders& folders) {
  TUninstStep step;
  step.Line = line;
  if (Trim(line).empty()) return step;
  std::string value;
  SplitAt(line, step.Keyword, value);
  const std::string& key = step.Keyword;
  if (key == "CreateFile" || key == "CreateFile_PM") {
    step.Kind = ukFile;
  } else if (key == "IncUsageCount") {
    step.Kind = ukUsageCount;
    step.CounterName = value;
  } else if (key == "CreateDir" || key == "CreateFolder_PM") {
    step.Kind = ukFolder;
  } else if (key == "CreateRegKey") {
    step.Kind = ukRegKey;
    ParseRegKey(value, step);
    return step;
  } else if (key == "AddRegValue") {
    const size_t close = FindText(value, ")");
    if (value.empty() || value[0] != '(' || close == std::string::npos) {
      step.Kind = ukUnknown;
      step.Reason = "无法识别的注册表值项";
      return step;
    }
    step.ValueName = value.substr(close + 1);
    if (close == 1) {
      step.Kind = ukSkipped;
      step.Reason = "没有注册表键";
      return step;
    }
    step.Kind = ukRegValue;
    ParseRegKey(value.substr(1, close - 1), step);
    return step;
  } else {
    step.Kind = ukUnknown;
    step.Reason = "未知的卸载项";
    return step;
  }
  step.Path = NormalizeUninstPath(value);
  step.Reason = PathRefusal(value, folders);
  if (!step.Reason.empty()) step.Kind = ukRefused;
  return step;
}

std::vector<TUninstStep> ReadUninstSteps(const TStringList& log,
                                         const TProtectedFolders& folders) {
  std::vector<TUninstStep> steps;
  for (const std::string& line : log.Lines) {
    if (Trim(line).empty()) continue;
    steps.push_back(ParseUninstLine(line, folders));
  }
  return steps;
}

std::string ServiceProgramPath(const std::string& binaryPath) {
  const std::string text = Trim(binaryPath);
  if (!text.empty() && text[0] == '"') {
    const size_t close = text.find('"', 1);
    return text.substr(1, close == std::string::npos ? std::string::npos : close - 1);
  }
  for (size_t i = 0; i < text.size(); i += CharLength(text, i)) {
    if (i + 4 <= text.size() && SameFileName(text.substr(i, 4), ".exe")) {
      const size_t end = i + 4;
      if (end == text.size() || text[end] == ' ' || text[end] == '\t') return text.substr(0, end);
    }
  }
  return text;
}
