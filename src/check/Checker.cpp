#include "Checker.h"

#include <algorithm>
#include <cstdint>
#include <set>
#include <tuple>
#include <unordered_map>
#include <unordered_set>

#include "CodePage.h"
#include "Exception.h"
#include "InterfaceKeys.h"
#include "ProfileText.h"
#include "ScriptParser.h"
#include "ScriptWalk.h"
#include "Text.h"

namespace {

const char kScriptName[] = "Resource\\Setup.inf";
const char kInterfaceName[] = "Resource\\interface.ini";

const char* const kRootNames[] = {"HKEY_CLASSES_ROOT", "HKEY_CURRENT_USER", "HKEY_LOCAL_MACHINE",
                                  "HKEY_USERS", "HKEY_CURRENT_CONFIG"};

bool IsRootName(const std::string& name) {
  for (const char* root : kRootNames) {
    if (name == root) return true;
  }
  return false;
}

char AsciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; }

std::string Lower(std::string text) {
  for (char& c : text) c = AsciiLower(c);
  return text;
}

bool StartsWithIgnoringCase(const std::string& text, const std::string& prefix) {
  return text.size() >= prefix.size() && Lower(text.substr(0, prefix.size())) == Lower(prefix);
}

bool IsHexDigit(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// Why a root name is not one: the hints that catch the usual slips.
std::string RootHint(const std::string& name) {
  const std::string trimmed = Trim(name);
  for (const char* root : kRootNames) {
    if (trimmed == root) return "; blanks around the root name are not removed";
    if (Lower(trimmed) == Lower(root)) return std::string("; root names are case-sensitive: \"") + root + "\"";
  }
  if (trimmed.rfind("HK", 0) == 0 && trimmed.size() <= 4)
    return "; short forms such as HKLM are not known";
  return "; known roots: HKEY_CLASSES_ROOT, HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE, HKEY_USERS, HKEY_CURRENT_CONFIG";
}

// Edit distance, ignoring ASCII case, for "did you mean".
size_t Distance(const std::string& a0, const std::string& b0) {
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

std::string Quote(const std::string& text) { return "\"" + text + "\""; }

std::string HexBytes(const std::string& bytes) {
  static const char kHex[] = "0123456789ABCDEF";
  const size_t shown = std::min<size_t>(bytes.size(), 64);
  std::string out;
  for (size_t i = 0; i < shown; ++i) {
    if (i) out += ' ';
    const auto b = static_cast<unsigned char>(bytes[i]);
    out += kHex[b >> 4];
    out += kHex[b & 15];
  }
  if (shown < bytes.size()) out += " ...";
  return out;
}

const char* PlatformTag(int32_t id) { return id == 1 ? "<Windows98>" : "<Windows2000>"; }

// --- The script walk -------------------------------------------------------------------

// The script's lines as TStringList::SetText splits them (CR LF, lone CR, lone LF; a NUL
// ends the text), kept as places in the file's bytes: a script of a million lines is not
// copied into a million strings.
class TScriptText {
public:
  explicit TScriptText(std::string bytes) : FBytes(std::move(bytes)) {
    const size_t end = std::min(FBytes.find('\0'), FBytes.size());
    FLines.reserve(static_cast<size_t>(std::count(FBytes.begin(), FBytes.begin() + end, '\n')) + 1);
    size_t i = 0;
    while (i < end) {
      const size_t start = i;
      while (i < end && FBytes[i] != '\r' && FBytes[i] != '\n') ++i;
      FLines.push_back({start, i - start});
      if (i < end && FBytes[i] == '\r') ++i;
      if (i < end && FBytes[i] == '\n') ++i;
    }
  }
  int32_t Count() const { return static_cast<int32_t>(FLines.size()); }
  std::string Line(int32_t i) const {
    return FBytes.substr(FLines[static_cast<size_t>(i)].first, FLines[static_cast<size_t>(i)].second);
  }
  // The line trimmed (every byte of 32 or lower removed at both ends) into out, which keeps
  // its buffer from line to line, and the column at which its text starts.
  void Trimmed(int32_t i, std::string& out, int& column) const {
    size_t first = FLines[static_cast<size_t>(i)].first;
    size_t last = first + FLines[static_cast<size_t>(i)].second;
    const size_t start = first;
    while (first < last && static_cast<unsigned char>(FBytes[first]) <= 32) ++first;
    while (last > first && static_cast<unsigned char>(FBytes[last - 1]) <= 32) --last;
    column = static_cast<int>(first - start) + 1;
    out.assign(FBytes, first, last - first);
  }

private:
  std::string FBytes;
  std::vector<std::pair<size_t, size_t>> FLines;  // start and length of each line
};

bool EndsContinued(const std::string& text) {
  return text.size() >= 2 && text.compare(text.size() - 2, 2, ",\\") == 0;
}

class TScriptModel : public TScriptParser {
public:
  TScriptModel(const TPackage& package, const TCheckOptions& options, TCheckResult& result)
      : FPackage(package), FOptions(options), FResult(result) {}

  std::set<std::string> InstalledFiles;  // lower-cased destinations of copies
  std::set<std::string> ServiceNames;    // services that CreateService lines name
  bool PlatformDependent = false;        // a Platform tag or a service: the families differ

  void Walk(const TScriptText& lines);

private:
  void Report(int line, int column, const char* check, const std::string& message) {
    FResult.Diagnostics.Add(kScriptName, line, column, check, message);
  }
  void Plan(int line, const std::string& text) {
    if (!FOptions.WantPlan) return;
    FResult.Plan.push_back(std::string(kScriptName) + ":" + std::to_string(line) + ": " + text);
  }
  void CheckUnknownName(int line, int column);
  void CheckCopy(int line, int column);
  void AddValue(const TScriptText& lines, int32_t& index, int line, int column);
  void Service(const TScriptText& lines, int32_t& index, int line, int column);
  // The package-relative name of a Windows path under the setup folder; false outside it.
  bool InPackage(const std::string& path, std::string& relative) const;

  const TPackage& FPackage;
  const TCheckOptions& FOptions;
  TCheckResult& FResult;

  std::string FSourceDir;
  std::string FRoot = "HKEY_CURRENT_USER";  // the root the run's registry object has selected
  int32_t FKeyCondition = 0;   // platform condition of the last CreateRegKey line
  int32_t FOpenCondition = 0;  // platform condition of the last OpenFile line
  bool FTextOpened = false;
  bool FTextModified = false;
  // Lines up to here belong to a multi-line reader that this family does not run (a service
  // block, a continued value passed over): the executor reads them as command lines, but
  // they are meant for the other family, so their names are not reported.
  int32_t FQuietUntil = -1;
  std::unordered_set<std::string> FCreatedFolders;  // lower-cased, with a trailing backslash
  std::unordered_map<std::string, bool> FSourceFound;  // package-relative name: present
};

bool TScriptModel::InPackage(const std::string& path, std::string& relative) const {
  if (FSetupDir.empty() || !StartsWithIgnoringCase(path, FSetupDir)) return false;
  relative = path.substr(FSetupDir.size());
  return true;
}

void TScriptModel::CheckUnknownName(int line, int column) {
  const std::string name = FCmdName;
  static const char* const kKeywordNames[] = {
      "SourceDir", "CreateDir", "CreateFile", "IncUsageCount", "Platform", "CreateRegKey",
      "AddRegValue", "CreateService", "OpenFile", "FileAppend", "CheckAppend", "SaveCloseFile"};
  const std::string trimmed = Trim(name);
  for (const char* keyword : kKeywordNames) {
    if (trimmed == keyword) {
      Report(line, column, "unknown-command",
             Quote(name) + " is no command: blanks before the \"=\" are part of the name, so the line does nothing");
      return;
    }
    if (Lower(trimmed) == Lower(keyword)) {
      Report(line, column, "unknown-command",
             Quote(name) + " is no command: command names are case-sensitive, write " +
                 Quote(keyword) + "; the line does nothing");
      return;
    }
  }
  std::string best;
  size_t bestDistance = 3;
  for (const char* keyword : kKeywordNames) {
    const size_t d = Distance(trimmed, keyword);
    if (d < bestDistance) {
      bestDistance = d;
      best = keyword;
    }
  }
  Report(line, column, "unknown-command",
         Quote(name) + " is no command, the line does nothing" +
             (best.empty() ? std::string() : "; did you mean " + Quote(best) + "?"));
}

void TScriptModel::CheckCopy(int line, int column) {
  const std::string source = CopySourcePath(FSourceDir, FCmdName);
  InstalledFiles.insert(Lower(FCmdValue));
  if (FSourceDir.empty()) {
    Report(line, column, "source-before-sourcedir",
           "no SourceDir before this copy: its source " + Quote(FCmdName) +
               " is looked for in the current folder");
  } else {
    std::string relative;
    // A large script copies the same few files many times: each is looked for once.
    bool found = true;
    if (InPackage(source, relative)) {
      const std::string key = Lower(relative);
      auto it = FSourceFound.find(key);
      if (it == FSourceFound.end()) it = FSourceFound.emplace(key, FPackage.FileExists(relative)).first;
      found = it->second;
    }
    if (!found) {
      Report(line, column, "missing-source",
             "the source " + Quote(relative) + " is not in the package");
    }
  }
  // A copy into a sub-folder of the install folder needs that folder made first.
  const std::string folder = Lower(ExtractFilePath(FCmdValue));
  const std::string app = Lower(FAppDir);
  if (!FAppDir.empty() && folder.size() > app.size() && folder.compare(0, app.size(), app) == 0 &&
      FCreatedFolders.count(folder) == 0) {
    Report(line, column, "dest-folder-missing",
           "nothing creates the folder " + Quote(ExtractFilePath(FCmdValue)) +
               " before this copy: add a CreateDir line");
  }
  if (FOptions.WantPlan)
    Plan(line, "copy " + source + " to " + FCmdValue +
                 (FCmdKind == ckIncUsageCount ? " (shared-DLL counter + 1)" : ""));
}

void TScriptModel::AddValue(const TScriptText& lines, int32_t& index, int line, int column) {
  if (FRegKeySpec.empty()) {
    Report(line, column, "value-before-key",
           "AddRegValue before any CreateRegKey: " + Quote(FCmdName) +
               " is written into the root key " + FRoot + " itself");
  }
  if (!FRegRootName.empty() && FRoot != FRegRootName) FRoot = FRegRootName;
  std::string type, data;
  switch (FValueType) {
    case rvDword: {
      const std::string& digits = FCmdValue;
      if (digits.empty() || digits.size() > 8 ||
          !std::all_of(digits.begin(), digits.end(), IsHexDigit)) {
        Report(line, column, "dword-not-hex",
               "the dword value " + Quote(digits) + " is not 1 to 8 hex digits; it is written as " +
                   std::to_string(static_cast<uint32_t>(HexToInt(digits))));
      }
      const auto n = static_cast<uint32_t>(HexToInt(digits));
      type = "REG_DWORD";
      for (int k = 0; k < 4; ++k) data += static_cast<char>(n >> (8 * k) & 0xFF);
      break;
    }
    case rvBinary:
    case rvExpandHex: {
      // The value's lines: this one, then each next line while the one before ends with
      // ",\" (the executor's reader takes them in the same way).
      TStringList valueLines;
      valueLines.Add(std::string());
      bool continued = EndsContinued(FCmdValue);
      int32_t last = index;
      while (continued && last + 1 < lines.Count()) {
        valueLines.Add(lines.Line(++last));
        continued = EndsContinued(Trim(valueLines.Lines.back()));
      }
      THexBuffer buffer{};
      size_t count = 0;
      try {
        int32_t local = 0;
        count = ReadHexValue(valueLines, local, buffer);
      } catch (const ERegistryException&) {
        Report(line, column, "hex-too-long",
               "the value " + Quote(FCmdName) + " holds more than " +
                   std::to_string(kHexBufferSize) + " bytes; the install fails on it");
        count = kHexBufferSize;
      }
      index = last;
      if (continued) {
        Report(index + 1, 1, "hex-cut-off",
               "the hex list of " + Quote(FCmdName) + " goes on past the end of the script");
      }
      data.assign(reinterpret_cast<const char*>(buffer.data()), count);
      if (FValueType == rvExpandHex) {
        type = "REG_EXPAND_SZ";
        data += '\0';
      } else {
        type = "REG_BINARY";
      }
      break;
    }
    case rvExpandText:
      type = "REG_EXPAND_SZ";
      if (FOptions.WantPlan) data = FCmdValue + '\0';
      break;
    default:
      type = "REG_SZ";
      if (FOptions.WantPlan) data = FCmdValue + '\0';
      break;
  }
  if (FOptions.WantPlan)
    Plan(line, "registry value " + FRoot + "\\" + FRegKeyPath + " : " + Quote(FCmdName) + " " +
                 type + " [" + std::to_string(data.size()) + " bytes] " + HexBytes(data));
}

void TScriptModel::Service(const TScriptText& lines, int32_t& index, int line, int column) {
  const std::string name = FCmdValue;
  const int64_t last = static_cast<int64_t>(index) + kServiceBlockReadLines;
  if (last >= lines.Count()) {
    Report(line, column, "service-block-short",
           "the block of service " + Quote(name) + " needs " +
               std::to_string(kServiceBlockReadLines) +
               " lines after this one, the script ends before; the install fails on it");
    index = lines.Count();
    return;
  }
  auto block = [&](int n) { return lines.Line(index + n); };
  std::string key, display;
  SplitAt(block(1), key, display, "=");
  static const struct {
    TServiceGroup group;
    const char* what;
  } kGroups[] = {{sgAccess, "access"}, {sgServiceType, "type"}, {sgStartType, "start type"},
                 {sgErrorControl, "error control"}};
  std::string settings;
  for (int n = 2; n <= 5; ++n) {
    std::string value;
    SplitAt(block(n), key, value, "=");
    const auto& g = kGroups[n - 2];
    if (!IsServiceConstant(value, g.group)) {
      Report(line + n, 1, "service-constant",
             "the service " + std::string(g.what) + " " + Quote(value) +
                 " is neither a name of its group nor a number; it gives 0");
    }
    settings += std::string(", ") + g.what + " " + std::to_string(ServiceConstantValue(value, g.group));
  }
  ParseScriptLine(block(kServiceBlockReadLines));
  if (FCmdKind != ckNone) {
    Report(line + kServiceBlockReadLines, 1, "service-path-keyword",
           "the program line of service " + Quote(name) + " is named " + Quote(FCmdName) +
               ", a command keyword: its value gets that command's treatment" +
               (FCmdKind == ckCreateDir || FCmdKind == ckCreateFile || FCmdKind == ckIncUsageCount
                    ? " and the previous uninstall entry is recorded again"
                    : ""));
  }
  Plan(line, "service " + Quote(name) + ": display name " + Quote(display) + settings +
                 ", program " + FCmdValue);
  index += kServiceBlockLines;
}

void TScriptModel::Walk(const TScriptText& lines) {
  TScriptRecord record;
  const int32_t count = lines.Count();
  int32_t index = -1;
  std::string entry, line;
  while (++index < count) {
    int column = 1;
    lines.Trimmed(index, line, column);
    if (!IsCommandLine(line)) continue;
    const int lineNo = index + 1;
    ParseScriptLine(line);
    const bool runs = CommandRuns(FCmdKind, FPlatform, FOptions.PlatformId);
    // Only registry and text-file commands obey the condition; a service is the NT
    // family's anyway, so only a 9x condition contradicts it.
    const bool ignoresCondition =
        FCmdKind == ckSourceDir || FCmdKind == ckCreateDir || FCmdKind == ckCreateFile ||
        FCmdKind == ckIncUsageCount || (FCmdKind == ckCreateService && FPlatform == 1);
    if (FPlatform != 0 && ignoresCondition) {
      Report(lineNo, column, "platform-ignored",
             line.substr(0, line.find('=')) +
                 " does not obey the Platform condition " + PlatformTag(FPlatform) +
                 (FCmdKind == ckCreateService ? ": services are created on the NT family only"
                                              : ": it runs on every platform"));
    }

    switch (FCmdKind) {
      case ckNone:
        if (index > FQuietUntil) CheckUnknownName(lineNo, column);
        break;
      case ckPlatform:
        PlatformDependent = PlatformDependent || FPlatform != 0;
        if (FPlatform == 0 && !FCmdValue.empty()) {
          std::string hint;
          if (Lower(FCmdValue) == "<windows98>") hint = "; tags are case-sensitive: \"<Windows98>\"";
          if (Lower(FCmdValue) == "<windows2000>") hint = "; tags are case-sensitive: \"<Windows2000>\"";
          Report(lineNo, column, "platform-tag",
                 Quote(FCmdValue) + " is neither <Windows98> nor <Windows2000>: the lines below run on every platform" + hint);
        }
        break;
      case ckSourceDir: {
        FSourceDir = FCmdValue;
        std::string relative;
        if (!InPackage(FSourceDir, relative)) {
          Report(lineNo, column, "source-outside-package",
                 "the source folder " + Quote(FSourceDir) + " is outside the package; its files are not checked");
        }
        Plan(lineNo, "source folder " + FSourceDir);
        break;
      }
      case ckCreateDir:
        FCreatedFolders.insert(Lower(AddBackslash(FCmdValue)));
        Plan(lineNo, "create folder " + FCmdValue);
        if (FOptions.WantLog) MakeUninstEntry(FCmdValue, record.Entry);
        break;
      case ckCreateFile:
      case ckIncUsageCount:
        CheckCopy(lineNo, column);
        if (FCmdKind == ckIncUsageCount) FRoot = "HKEY_LOCAL_MACHINE";
        if (FOptions.WantLog) MakeUninstEntry(FCmdValue, record.Entry);
        break;
      case ckCreateRegKey:
        FKeyCondition = FPlatform;
        if (!runs) break;
        if (!IsRootName(FCmdName)) {
          Report(lineNo, column, "unknown-root",
                 Quote(FCmdName) + " is no registry root" + RootHint(FCmdName) +
                     "; the key cannot be created");
        }
        FRoot = FCmdName;
        Plan(lineNo, "registry key " + FCmdName + "\\" + FCmdValue);
        record.RegEntryPending = true;
        if (FOptions.WantLog) MakeUninstEntry(FCmdValue, record.Entry);
        break;
      case ckAddRegValue:
        if (FPlatform != 0 && FKeyCondition != 0 && FPlatform != FKeyCondition) {
          Report(lineNo, column, "platform-mismatch",
                 "this value is written under " + std::string(PlatformTag(FPlatform)) +
                     ", but its key is created only under " + PlatformTag(FKeyCondition));
        }
        if (!runs) {
          if ((FValueType == rvBinary || FValueType == rvExpandHex) && EndsContinued(FCmdValue)) {
            int32_t last = index;
            while (last + 1 < lines.Count()) {
              int unused = 0;
              std::string next;
              lines.Trimmed(++last, next, unused);
              if (!EndsContinued(next)) break;
            }
            FQuietUntil = std::max(FQuietUntil, last);
          }
          break;
        }
        AddValue(lines, index, lineNo, column);
        record.RegEntryPending = true;
        if (FOptions.WantLog) MakeUninstEntry(FCmdName, record.Entry);
        break;
      case ckCreateService:
        PlatformDependent = true;
        ServiceNames.insert(FCmdValue);
        if (runs) {
          Service(lines, index, lineNo, column);
        } else {
          FQuietUntil = std::max(FQuietUntil, index + kServiceBlockLines);
        }
        break;
      case ckOpenFile:
        FOpenCondition = FPlatform;
        if (!runs) break;
        FTextOpened = true;
        Plan(lineNo, "open text file " + FTextFileName);
        break;
      case ckFileAppend:
      case ckCheckAppend:
      case ckSaveCloseFile:
        if (FTextOpened && FPlatform != 0 && FOpenCondition != 0 && FPlatform != FOpenCondition) {
          Report(lineNo, column, "platform-mismatch",
                 "this text-file command runs under " + std::string(PlatformTag(FPlatform)) +
                     ", but its file is opened only under " + PlatformTag(FOpenCondition));
        }
        if (!runs) break;
        if (FCmdKind == ckFileAppend) {
          FTextModified = true;
          Plan(lineNo, "add the line " + Quote(FCmdValue));
        } else if (FCmdKind == ckCheckAppend) {
          FTextModified = true;
          Plan(lineNo, "replace the last line holding " + Quote(FCmdName) + " by " +
                           Quote(FCmdValue) + ", or add it");
        } else {
          Plan(lineNo, FTextModified ? "save text file " + FTextFileName
                                     : "close text file " + FTextFileName + " unchanged");
          FTextOpened = false;
        }
        break;
    }

    if (record.Take(FCmdKind, entry)) {
      ++FResult.UninstCount;
      if (FOptions.WantLog) FResult.UninstEntries.Add(entry);
    }
  }
}

// --- Encoding ---------------------------------------------------------------------------

// Length of the valid UTF-8 sequence at i (2 to 4), or 0.
size_t Utf8SequenceAt(const std::string& bytes, size_t i, size_t end) {
  const auto b = static_cast<unsigned char>(bytes[i]);
  size_t n = b >= 0xC2 && b <= 0xDF ? 2 : b >= 0xE0 && b <= 0xEF ? 3 : b >= 0xF0 && b <= 0xF4 ? 4 : 0;
  if (n == 0 || i + n > end) return 0;
  for (size_t k = 1; k < n; ++k) {
    if ((static_cast<unsigned char>(bytes[i + k]) & 0xC0) != 0x80) return 0;
  }
  return n;
}

// --- interface.ini ---------------------------------------------------------------------

struct TIniKey {
  std::string Name;
  int Line;
};
struct TIniSection {
  std::string Name;
  int Line;
  std::vector<TIniKey> Keys;
};

bool IsProfileBlank(unsigned char c) { return (c >= 0x09 && c <= 0x0D) || c == 0x1A || c == 0x20; }

std::string ProfileTrim(const std::string& text) {
  size_t a = 0, b = text.size();
  while (a < b && IsProfileBlank(static_cast<unsigned char>(text[a]))) ++a;
  while (b > a && IsProfileBlank(static_cast<unsigned char>(text[b - 1]))) --b;
  return text.substr(a, b - a);
}

// The sections and keys of a profile file with their lines, by the reader's rules: a line
// starting with "[" that holds a "]" opens a section named up to the last "]"; any other
// line is a key named up to its first "=".
std::vector<TIniSection> ScanProfile(const std::string& bytes) {
  std::vector<TIniSection> sections(1, TIniSection{"", 0, {}});
  // The reader takes a file with a byte-order mark as UTF-8 or UTF-16; the names asked for
  // are ASCII, so its text is scanned in code page 936.
  std::string text;
  if (bytes.compare(0, 3, "\xEF\xBB\xBF") == 0) {
    text = bytes.substr(3);
  } else if (bytes.size() >= 2 && (bytes.compare(0, 2, "\xFF\xFE") == 0 || bytes.compare(0, 2, "\xFE\xFF") == 0)) {
    const bool big = bytes[0] == '\xFE';
    std::u16string units;
    for (size_t i = 2; i + 1 < bytes.size(); i += 2) {
      const auto a = static_cast<unsigned char>(bytes[i]), b = static_cast<unsigned char>(bytes[i + 1]);
      units += static_cast<char16_t>(big ? a << 8 | b : b << 8 | a);
    }
    text = Utf16ToCp936(units);
  } else {
    text = bytes;
  }
  TStringList lines;
  lines.SetText(text);
  for (size_t i = 0; i < lines.Count(); ++i) {
    const std::string line = ProfileTrim(lines[i]);
    const int lineNo = static_cast<int>(i) + 1;
    if (line.empty()) continue;
    const size_t close = line.rfind(']');
    if (line[0] == '[' && close != std::string::npos) {
      sections.push_back({ProfileTrim(line.substr(1, close - 1)), lineNo, {}});
      continue;
    }
    // A key named from ";" is how authors write comments: never read, and meant so.
    if (line[0] == ';') continue;
    sections.back().Keys.push_back({ProfileTrim(line.substr(0, line.find('='))), lineNo});
  }
  return sections;
}

struct TKnownKey {
  const char* Section;
  const char* Key;
  bool Family;
};
const TKnownKey kKnownKeys[] = {
    {"Info", "Caption", false},          {"Info", "Welcome", false},
    {"Info", "Source", false},           {"Step1", "License", false},
    {"Step1", "Agreement", false},       {"Step1", "LicenseFile", false},
    {"Step2", "Tip", false},             {"Step2", "TipsFile", false},
    {"Step2", "DirCaption", false},      {"Step2", "CheckProGroupCaption", false},
    {"Step2", "CheckDesktopCaption", false}, {"Step2", "ProGroupShutCut", false},
    {"Step2", "ProGroupShutCutName", false}, {"Step2", "ProGroupDir", false},
    {"Step2", "DesktopShutCut", false},  {"Step2", "DesktopShutCutName", false},
    {"Step2", "SelectDirEnabled", false}, {"Step2", "CheckKey", true},
    {"Step2", "DefaultDir", false},      {"Prepare", "StopService", true},
    {"Step3", "StartService", true},     {"Finally", "Execute", true},
    {"Finally", "Reboot", false},
};
const char* const kKnownSections[] = {"Info", "Step1", "Step2", "Prepare", "Step3", "Finally"};

// The member number of name in the family of key: 1 for the key itself, n for key + n;
// 0 when the name is not of the family, -1 for a member that is never read (key1, key01,
// key100 and beyond).
int FamilyMember(const std::string& name, const std::string& key) {
  if (Lower(name) == Lower(key)) return 1;
  if (name.size() <= key.size() || Lower(name.substr(0, key.size())) != Lower(key)) return 0;
  const std::string digits = name.substr(key.size());
  if (!std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
    return 0;
  if (digits[0] == '0' || digits.size() > 2 || digits == "1") return -1;
  return std::stoi(digits);
}

class TInterfaceModel {
public:
  TInterfaceModel(const TPackage& package, const std::string& bytes, TCheckResult& result)
      : FPackage(package), FProfile(bytes), FResult(result), FSections(ScanProfile(bytes)) {}

  std::string Read(const char* section, const char* key) const {
    return FProfile.ReadString(section, key, "");
  }
  const TProfile& Profile() const { return FProfile; }
  void CheckStructure();
  void CheckValues();
  void CheckShortcut(const char* targetKey, const char* nameKey, const std::string& appDir,
                     const std::set<std::string>& installed);
  void CheckServices(const std::set<std::string>& created);

private:
  void Report(int line, const char* check, const std::string& message) {
    FResult.Diagnostics.Add(kInterfaceName, line, line > 0 ? 1 : 0, check, message);
  }
  // The line of a key in the first section of that name; 0 when absent.
  int LineOf(const std::string& section, const std::string& key) const;
  void CheckFamily(const TIniSection& section, const TKnownKey& family);

  const TPackage& FPackage;
  TProfileText FProfile;
  TCheckResult& FResult;
  std::vector<TIniSection> FSections;
};

int TInterfaceModel::LineOf(const std::string& section, const std::string& key) const {
  for (const TIniSection& s : FSections) {
    if (s.Line == 0 || Lower(s.Name) != Lower(section)) continue;
    for (const TIniKey& k : s.Keys) {
      if (Lower(k.Name) == Lower(key)) return k.Line;
    }
    return s.Line;
  }
  return 0;
}

void TInterfaceModel::CheckFamily(const TIniSection& section, const TKnownKey& family) {
  // The family is read up to its first missing or empty member.
  int first = 1;
  while (first <= kKeyFamilySize &&
         !Trim(FProfile.ReadString(family.Section, NumberedKey(family.Key, first), "")).empty()) {
    ++first;
  }
  for (const TIniKey& k : section.Keys) {
    const int n = FamilyMember(k.Name, family.Key);
    if (n > first) {
      Report(k.Line, "ini-key-gap",
             Quote(k.Name) + " is never read: " + Quote(NumberedKey(family.Key, first)) +
                 " is missing or empty, and the list ends there");
    }
  }
}

void TInterfaceModel::CheckStructure() {
  std::set<std::string> seenSections;
  for (const TIniSection& section : FSections) {
    if (section.Line == 0) {
      for (const TIniKey& k : section.Keys) {
        Report(k.Line, "ini-unknown-key", Quote(k.Name) + " stands before any section and is never read");
      }
      continue;
    }
    const char* known = nullptr;
    for (const char* s : kKnownSections) {
      if (Lower(section.Name) == Lower(s)) known = s;
    }
    if (!known) {
      std::string hint;
      for (const char* s : kKnownSections) {
        if (Distance(section.Name, s) <= 2) hint = "; did you mean [" + std::string(s) + "]?";
      }
      Report(section.Line, "ini-unknown-section", "the section [" + section.Name + "] is never read" + hint);
      continue;
    }
    if (!seenSections.insert(Lower(known)).second) {
      Report(section.Line, "ini-duplicate",
             "the section [" + section.Name + "] appears again; only its first occurrence is read");
      continue;
    }
    std::set<std::string> seenKeys;
    for (const TIniKey& k : section.Keys) {
      bool isKnown = false;
      for (const TKnownKey& kk : kKnownKeys) {
        if (Lower(kk.Section) != Lower(known)) continue;
        const int member = kk.Family ? FamilyMember(k.Name, kk.Key) : Lower(k.Name) == Lower(kk.Key);
        if (member == -1) {
          Report(k.Line, "ini-key-gap",
                 Quote(k.Name) + " is never read: the list runs " + Quote(kk.Key) + ", " +
                     Quote(std::string(kk.Key) + "2") + " ... " + Quote(std::string(kk.Key) + "99"));
          isKnown = true;
        } else if (member != 0) {
          isKnown = true;
        }
      }
      if (!isKnown) {
        std::string hint;
        size_t best = 4;
        for (const TKnownKey& kk : kKnownKeys) {
          const size_t d = Distance(k.Name, kk.Key);
          if (d < best) {
            best = d;
            hint = Lower(kk.Section) == Lower(known)
                       ? "; did you mean " + Quote(kk.Key) + "?"
                       : "; did you mean " + Quote(kk.Key) + " in [" + kk.Section + "]?";
          }
        }
        Report(k.Line, "ini-unknown-key",
               Quote(k.Name) + " is not a key of [" + known + "] and is never read" + hint);
        continue;
      }
      if (!seenKeys.insert(Lower(k.Name)).second) {
        Report(k.Line, "ini-duplicate", Quote(k.Name) + " appears again; only the first is read");
      }
    }
    for (const TKnownKey& kk : kKnownKeys) {
      if (kk.Family && Lower(kk.Section) == Lower(known)) CheckFamily(section, kk);
    }
  }
}

void TInterfaceModel::CheckValues() {
  for (const auto& sw : {std::pair<const char*, const char*>{"Step2", "SelectDirEnabled"},
                         std::pair<const char*, const char*>{"Finally", "Reboot"}}) {
    const std::string value = Read(sw.first, sw.second);
    const std::string lower = Lower(Trim(value));
    if (value != "True" && (lower == "true" || lower == "yes" || lower == "1" || lower == "on" ||
                            lower == "y")) {
      Report(LineOf(sw.first, sw.second), "ini-switch",
             Quote(value) + " does not switch " + sw.second + " on: only the exact text \"True\" does");
    }
  }
  for (const auto& file : {std::pair<const char*, const char*>{"Step1", "LicenseFile"},
                           std::pair<const char*, const char*>{"Step2", "TipsFile"}}) {
    const std::string name = Read(file.first, file.second);
    if (name.empty()) continue;
    std::string bytes;
    if (!FPackage.ReadFile(name, bytes)) {
      Report(LineOf(file.first, file.second), "ini-missing-file",
             "the " + std::string(file.second) + " " + Quote(name) + " is not in the package");
    } else {
      CheckEncoding(name, bytes, false, FResult.Diagnostics);
    }
  }
  bool anyCheckKey = false;
  for (int n = 1; n <= kKeyFamilySize; ++n) {
    const std::string key = NumberedKey("CheckKey", n);
    const std::string entry = Read("Step2", key.c_str());
    if (entry.empty()) break;
    anyCheckKey = true;
    const TCheckKeyParts parts = SplitCheckKey(entry);
    std::string problem;
    if (!IsRootName(parts.RootName)) {
      problem = Quote(parts.RootName) + " is no registry root" + RootHint(parts.RootName);
    } else if (entry.find(':') == std::string::npos) {
      problem = "it has no \":\" before the value name";
    }
    if (!problem.empty()) {
      Report(LineOf("Step2", key), "ini-checkkey",
             Quote(entry) + " is not ROOT\\key\\path:value: " + problem + "; it never finds anything");
    }
  }
  if (!anyCheckKey && Trim(Read("Step2", "DefaultDir")).empty()) {
    Report(LineOf("Step2", "DefaultDir"), "ini-no-proposal",
           "[Step2] has neither DefaultDir nor CheckKey: no folder is proposed and the Install button stays disabled");
  }
}

void TInterfaceModel::CheckShortcut(const char* targetKey, const char* nameKey,
                                    const std::string& appDir, const std::set<std::string>& installed) {
  const std::string target = Read("Step2", targetKey);
  if (target.empty()) return;
  const std::string name = Read("Step2", nameKey);
  if (name.size() < 4 || Lower(name.substr(name.size() - 4)) != ".lnk") {
    Report(LineOf("Step2", name.empty() ? targetKey : nameKey), "shortcut-name",
           std::string(nameKey) + " " + Quote(name) + " does not end in .lnk: the shell does not take the file for a shortcut");
  }
  const std::string path = ShortcutTarget(target, appDir);
  if (!appDir.empty() && StartsWithIgnoringCase(path, appDir) && installed.count(Lower(path)) == 0) {
    Report(LineOf("Step2", targetKey), "shortcut-target",
           "the shortcut target " + Quote(path) + " is not installed by the script");
  }
}

void TInterfaceModel::CheckServices(const std::set<std::string>& created) {
  const TStringList entries = ReadKeyFamily(FProfile, "Step3", "StartService");
  for (size_t i = 0; i < entries.Count(); ++i) {
    const std::string& entry = entries[i];
    static const std::string kTag = "<Windows2000>";
    if (entry.compare(0, kTag.size(), kTag) != 0) continue;
    const std::string name = entry.substr(kTag.size());
    if (created.count(name) == 0) {
      Report(LineOf("Step3", NumberedKey("StartService", static_cast<int>(i) + 1)),
             "service-not-created",
             "the service " + Quote(name) + " is not created by the script; it must exist already");
    }
  }
}

// One entry of an action list as the install press runs it on the platform.
std::string ActionStep(const std::string& entry, bool stop, int platformId, const std::string& appDir) {
  static const std::string k98 = "<Windows98>", k2000 = "<Windows2000>";
  std::string program;
  if (entry[0] != '<') {
    program = entry;
  } else if (entry.compare(0, k98.size(), k98) == 0) {
    if (platformId == 2) return "skip " + Quote(entry) + " (Windows 9x family only)";
    program = entry.substr(k98.size());
  } else if (entry.compare(0, k2000.size(), k2000) == 0) {
    if (platformId != 2) return "skip " + Quote(entry) + " (NT family only)";
    const std::string name = entry.substr(k2000.size());
    return stop ? "stop service " + Quote(name) + " when it runs (the user is asked)"
                : "start service " + Quote(name);
  } else {
    return "skip " + Quote(entry) + " (no platform tag)";
  }
  program = ReplaceAll(program, "(ApplicationDir)", appDir);
  return stop ? "close the window captioned " + Quote(program) : "open " + program;
}

}  // namespace

// The line and column (from 1) of a byte, lines ending as TStringList::SetText ends them.
std::pair<int, int> PlaceOf(const std::string& bytes, size_t pos) {
  int line = 1;
  size_t lineStart = 0;
  for (size_t i = 0; i < pos; ++i) {
    if (bytes[i] == '\n' || (bytes[i] == '\r' && bytes[i + 1] != '\n')) {
      ++line;
      lineStart = i + 1;
    }
  }
  return {line, static_cast<int>(pos - lineStart) + 1};
}

void CheckEncoding(const std::string& fileName, const std::string& bytes, bool profile,
                   TDiagnostics& diagnostics) {
  const bool utf16 = bytes.size() >= 2 && ((bytes[0] == '\xFF' && bytes[1] == '\xFE') ||
                                           (bytes[0] == '\xFE' && bytes[1] == '\xFF'));
  if (utf16) {
    // The profile reader takes UTF-16 with its mark; the script and text files are bytes.
    if (!profile)
      diagnostics.Add(fileName, 1, 1, "encoding-utf16", "the file is UTF-16 text; save it as code page 936");
    return;
  }
  size_t start = 0;
  if (bytes.compare(0, 3, "\xEF\xBB\xBF") == 0) {
    diagnostics.Add(fileName, 1, 1, "encoding-bom",
                    "the file starts with a UTF-8 byte-order mark; save it as code page 936 without one");
    start = 3;
  }
  const size_t nul = bytes.find('\0');
  const size_t end = nul == std::string::npos ? bytes.size() : nul;

  // Most scripts are mostly ASCII: runs of it are passed over in both scans.
  auto skipAscii = [&](size_t i) {
    while (i < end && static_cast<unsigned char>(bytes[i]) < 0x80) ++i;
    return i;
  };
  // UTF-8 text: every byte above 0x7F is part of a well-formed sequence, and there is one.
  bool utf8 = true;
  size_t firstMultibyte = std::string::npos;
  for (size_t i = skipAscii(start); i < end; i = skipAscii(i)) {
    const size_t n = Utf8SequenceAt(bytes, i, end);
    if (n == 0) {
      utf8 = false;
      break;
    }
    if (firstMultibyte == std::string::npos) firstMultibyte = i;
    i += n;
  }
  if (utf8 && firstMultibyte != std::string::npos && start == 0) {
    const auto place = PlaceOf(bytes, firstMultibyte);
    diagnostics.Add(fileName, place.first, place.second, "encoding-utf8",
                    "the file is UTF-8 text; Setup.exe reads it as code page 936, so its Chinese texts come out garbled");
  } else if (!utf8 || start == 0) {
    // Code page 936: a lead byte 0x81-0xFE followed by a trail byte 0x40-0x7E or 0x80-0xFE.
    int reported = 0;
    for (size_t i = skipAscii(start); i < end; i = skipAscii(i)) {
      const auto b = static_cast<unsigned char>(bytes[i]);
      const auto trail = i + 1 < end ? static_cast<unsigned char>(bytes[i + 1]) : 0;
      if (b == 0x80) {
        ++i;
      } else if (b != 0xFF && ((trail >= 0x40 && trail <= 0x7E) || (trail >= 0x80 && trail <= 0xFE))) {
        i += 2;
      } else {
        if (++reported <= 10) {
          static const char kHex[] = "0123456789ABCDEF";
          std::string shown = "0x";
          shown += kHex[b >> 4];
          shown += kHex[b & 15];
          const auto place = PlaceOf(bytes, i);
          diagnostics.Add(fileName, place.first, place.second, "encoding-cp936",
                          "the byte " + shown + " starts no character of code page 936" +
                              (reported == 10 ? " (further ones in this file are not reported)" : ""));
        }
        ++i;  // the bytes after it are checked from the next one on
      }
    }
  }
  if (nul != std::string::npos) {
    const auto place = PlaceOf(bytes, nul);
    diagnostics.Add(fileName, place.first, place.second, "encoding-nul",
                    profile ? "a NUL byte: the rest of this line is never read"
                            : "a NUL byte: the file is read only up to here");
  }
}

namespace {

// The script walked again for the other platform family, whose registry and text-file
// commands, services and multi-line readers differ: what only that walk finds is added,
// marked with the family.
void CheckOtherFamily(const TPackage& package, const TCheckOptions& options,
                      TScriptModel& first, const TScriptText& lines, TCheckResult& result) {
  TCheckOptions otherOptions = options;
  otherOptions.PlatformId = options.PlatformId == 2 ? 1 : 2;
  otherOptions.WantPlan = false;
  otherOptions.WantLog = false;
  TCheckResult other;
  TScriptModel model(package, otherOptions, other);
  model.FSetupDir = first.FSetupDir;
  model.FWindowsDir = first.FWindowsDir;
  model.FSystemDir = first.FSystemDir;
  model.FAppDir = first.FAppDir;
  model.FAppDirBare = first.FAppDirBare;
  model.Walk(lines);

  std::set<std::tuple<int, std::string, std::string>> known;
  for (const TDiagnostic& d : result.Diagnostics.Items()) {
    if (d.File == kScriptName) known.insert({d.Line, d.Check, d.Message});
  }
  const char* family = otherOptions.PlatformId == 1 ? "Windows 9x" : "NT";
  for (const TDiagnostic& d : other.Diagnostics.Items()) {
    if (known.count({d.Line, d.Check, d.Message})) continue;
    result.Diagnostics.Add(d.File, d.Line, d.Column, d.Check,
                           d.Message + " (on the " + family + " family)");
  }
  first.InstalledFiles.insert(model.InstalledFiles.begin(), model.InstalledFiles.end());
}

}  // namespace

namespace {

// One of the two files that could not be read: unreadable, or missing with what that means.
void ReportUnread(const TPackage& package, const char* name, const char* missingCheck,
                  const char* missingMeans, TCheckResult& result) {
  if (package.FileExists(name)) {
    result.Diagnostics.Add(name, 0, 0, "package-file", "the file cannot be read");
  } else {
    result.Diagnostics.Add(name, 0, 0, missingCheck,
                           std::string("the file is missing: ") + missingMeans);
  }
}

}  // namespace

TCheckResult CheckPackage(const TPackage& package, const TCheckOptions& options) {
  TCheckResult result;
  if (!package.HasResourceFolder()) {
    result.Fatal = "no folder Resource in " + package.Folder();
    return result;
  }

  std::string iniBytes, scriptBytes;
  const bool hasIni = package.ReadFile(kInterfaceName, iniBytes);
  const bool hasScript = package.ReadFile(kScriptName, scriptBytes);
  if (!hasIni) {
    ReportUnread(package, kInterfaceName, "no-interface", "every value reads as empty", result);
  } else {
    CheckEncoding(kInterfaceName, iniBytes, true, result.Diagnostics);
  }

  TInterfaceModel ini(package, iniBytes, result);
  ini.CheckStructure();
  ini.CheckValues();

  // The folders the placeholders stand for.
  TScriptModel script(package, options, result);
  script.FSetupDir = AddBackslash(options.SetupDir.empty() ? package.WindowsFolder() : options.SetupDir);
  if (script.FSetupDir == "\\") script.FSetupDir = "C:\\Setup\\";
  script.FWindowsDir = AddBackslash(options.WindowsDir);
  script.FSystemDir = AddBackslash(options.SystemDir);
  const std::string appDir = options.AppDir.empty() ? Trim(ini.Read("Step2", "DefaultDir")) : options.AppDir;
  if (!appDir.empty()) {
    script.FAppDir = AddBackslash(appDir);
    script.FAppDirBare = RemoveBackslash(script.FAppDir);
  }
  result.AppDir = script.FAppDir;

  const std::string appShown = script.FAppDir.empty() ? "(no install folder)" : script.FAppDir;
  for (const std::string& entry : ReadKeyFamily(ini.Profile(), "Prepare", "StopService").Lines)
    result.Plan.push_back("[Prepare] " + ActionStep(entry, true, options.PlatformId, script.FAppDir));
  result.Plan.push_back("create the install folder " + appShown + " (asks first when it exists)");

  bool scriptUsable = true;
  if (!hasScript) {
    ReportUnread(package, kScriptName, "no-script", "the installation copies nothing", result);
  } else {
    CheckEncoding(kScriptName, scriptBytes, false, result.Diagnostics);
    // A UTF-16 script has no line that Setup.exe can read: it is not walked, and what the
    // other checks would say of its missing files and services would only repeat that.
    scriptUsable = scriptBytes.compare(0, 2, "\xFF\xFE") != 0 && scriptBytes.compare(0, 2, "\xFE\xFF") != 0;
    if (scriptUsable) {
      const TScriptText lines(std::move(scriptBytes));
      script.Walk(lines);
      if (script.PlatformDependent) CheckOtherFamily(package, options, script, lines, result);
    }
  }

  for (const std::string& entry : ReadKeyFamily(ini.Profile(), "Step3", "StartService").Lines)
    result.Plan.push_back("[Step3] " + ActionStep(entry, false, options.PlatformId, script.FAppDir));

  if (scriptUsable) {
    ini.CheckShortcut("ProGroupShutCut", "ProGroupShutCutName", script.FAppDir, script.InstalledFiles);
    ini.CheckShortcut("DesktopShutCut", "DesktopShutCutName", script.FAppDir, script.InstalledFiles);
    ini.CheckServices(script.ServiceNames);
  }

  // The shortcuts, each when its target is set (the wizard checks its box then).
  struct {
    const char* target;
    const char* name;
    const char* sub;
    const std::string& folder;
    const char* what;
  } shortcuts[] = {{"ProGroupShutCut", "ProGroupShutCutName", "ProGroupDir", options.ProgramsDir, "Programs"},
                   {"DesktopShutCut", "DesktopShutCutName", nullptr, options.DesktopDir, "Desktop"}};
  for (const auto& s : shortcuts) {
    const std::string target = ini.Read("Step2", s.target);
    if (target.empty()) continue;
    const std::string sub = s.sub ? ini.Read("Step2", s.sub) : std::string();
    const std::string base = s.folder.empty() ? "<" + std::string(s.what) + ">" : s.folder;
    const TShortcutPlace place = PlaceShortcut(base, sub, ini.Read("Step2", s.name));
    result.Plan.push_back("shortcut " + place.Path + " to " + ShortcutTarget(target, script.FAppDir) +
                          ", working folder " + ExtractFilePath(ShortcutTarget(target, script.FAppDir)));
    if (s.folder.empty()) {
      result.ShortcutsComplete = false;
    } else {
      for (const std::string& entry : place.Entries.Lines) {
        ++result.UninstCount;
        if (options.WantLog) result.UninstEntries.Add(entry);
      }
    }
  }
  result.Plan.push_back("write " + appShown + "Uninst.log (" +
                        std::to_string(result.UninstCount) + " entries)");
  for (const std::string& entry : ReadKeyFamily(ini.Profile(), "Finally", "Execute").Lines)
    result.Plan.push_back("[Finally] " + ActionStep(entry, false, options.PlatformId, script.FAppDir));
  if (ini.Read("Finally", "Reboot") == "True") result.Plan.push_back("offer to restart the computer");

  // In the order of the files: interface.ini, the files it names, the script; then by place.
  auto rank = [](const TDiagnostic& d) {
    return d.File == kInterfaceName ? 0 : d.File == kScriptName ? 2 : 1;
  };
  result.Diagnostics.SortBy([&](const TDiagnostic& a, const TDiagnostic& b) {
    if (rank(a) != rank(b)) return rank(a) < rank(b);
    if (a.File != b.File) return false;
    if (a.Line != b.Line) return a.Line < b.Line;
    return a.Column < b.Column;
  });
  return result;
}
