/*
 * Turns the bytes of an uninstall log into a plan of undo steps and decides which paths and
 * registry keys must be left alone. PlanUninstall matches the bytes with the install record, has
 * ReadUninstLogText check the encoding and fill the lines, lets ReadUninstSteps parse them through
 * ParseUninstLine, and settles ambiguous value entries with ReadValueAsRecorded. Refusals travel
 * as text: an empty string means allowed, and a refused step stays in the list with its reason.
 * The registry guards first map root and key with KeyInTree, then compare the result with two
 * fixed lists. The functions share no changing state, and they only describe deletions, never
 * perform them.
 */
#include "UninstPlan.h"

#include "ScriptParser.h"
#include "ScriptSchema.h"
#include "Text.h"

namespace {

bool IsDriveLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// A root name of the five and a key path: "ROOT\path" split at its first backslash, the
// path's doubled backslashes folded and its outer backslashes dropped. Fills the step or sets
// its refusal.
void ParseRegKey(const std::string& rootAndPath, TUninstStep& step) {
  std::string root, path;
  // The split is at the first backslash only, so for "ROOT\\Software\\App\" the path starts out as
  // "\Software\\App\". Folding and then trimming both ends leaves "Software\App".
  SplitAt(rootAndPath, root, path, "\\");
  if (!IsScriptRootName(root)) {
    step.Kind = ukRefused;
    step.Reason = "未知的注册表根键";
    return;
  }
  path = FoldBackslashes(path);
  while (!path.empty() && path[0] == '\\') path.erase(0, 1);
  while (EndsWithChar(path, '\\')) path.pop_back();
  // A bare root, or a root followed by nothing but backslashes, ends here, so a step that passes
  // has a non-empty KeyPath.
  if (path.empty()) {
    step.Kind = ukRefused;
    step.Reason = "不能删除注册表根键";
    return;
  }
  // Success leaves Kind as the caller set it; ParseUninstLine relies on this to tell success from
  // refusal. RootName and KeyPath are filled only now, so a refused step has both empty.
  step.RootName = root;
  step.KeyPath = path;
}

}  // namespace

// The checks run on the normalized path, and the first that fails gives the reason. The protected
// folders are normalized the same way before the comparison, so both sides have the same form.
std::string PathRefusal(const std::string& rawPath, const TProtectedFolders& folders) {
  const std::string path = NormalizeUninstPath(rawPath);
  // The backslash at index 2 is required: "C:App" is relative to the current folder of drive C and
  // does not count as complete.
  const bool drive = path.size() >= 3 && IsDriveLetter(path[0]) && path[1] == ':' &&
                     path[2] == '\\';
  const bool network = path.size() >= 3 && path[0] == '\\' && path[1] == '\\';
  if (!drive && !network) return "不是完整的路径";
  // A network or device path (a share, "\\?\", "\\.\" forms) reaches what the folder's
  // own text cannot tell: the uninstaller works on local drives only.
  if (network) return "是网络或设备路径";
  for (size_t i = 0; i < path.size();) {
    const size_t n = CharLength(path, i);
    // Only single-byte characters are tested. The second byte of a double-byte character can have
    // the value of "|" (0x7C) and is then part of a legal name.
    if (n == 1) {
      const char c = path[i];
      // The drive's own colon at index 1 is the one allowed. In "C:\a:b" the colon at index 4 is
      // refused; on NTFS it would name a stream of a file.
      const bool badColon = c == ':' && !(drive && i == 1);
      if (badColon || c == '*' || c == '?' || c == '<' || c == '>' || c == '|' || c == '"' ||
          static_cast<unsigned char>(c) < 32) {
        return "含有通配符或非法字符";
      }
    }
    i += n;
  }
  const std::vector<std::string> parts = PathParts(path);
  // The parts after the drive, or after "\\server\share".
  const size_t first = drive ? 1 : 4;
  // A drive root is caught whether the split yields the drive alone or the drive and one empty
  // part.
  if (parts.size() <= first || (parts.size() == first + 1 && parts[first].empty())) {
    return "是驱动器或共享的根目录";
  }
  if (network && (parts[2].empty() || parts[3].empty())) return "不是完整的路径";
  for (size_t i = first; i < parts.size(); ++i) {
    const std::string& part = parts[i];
    // Such parts are refused, not resolved: as text, "C:\App\..\Windows" differs from "C:\Windows"
    // and would pass the comparison with the protected folders below.
    if (part == "." || part == "..") return "含有 \"..\" 或 \".\" 部分";
    // Windows drops a trailing dot or blank of a name: "C:\Windows." is the Windows folder.
    if (part.empty() || EndsWithChar(part, '.') || EndsWithChar(part, ' ')) {
      return "含有以点或空格结尾的部分";
    }
  }
  for (const std::string& folder : folders.Folders) {
    const std::string protectedPath = NormalizeUninstPath(folder);
    // Only the folder itself is protected here, not its contents: with "C:\Windows" in the list,
    // "C:\Windows\app.dll" passes. A blank entry in the list protects nothing.
    if (!protectedPath.empty() && SameFileName(path, protectedPath)) return "是受保护的系统目录";
  }
  return std::string();
}

// Sets a provisional Kind from the keyword, which must match exactly, case included. Registry
// entries return from their own branches; file, counter and folder entries run on to the shared
// path check at the end, which may turn the Kind into ukRefused.
TUninstStep ParseUninstLine(const std::string& line, const TProtectedFolders& folders) {
  TUninstStep step;
  step.Line = line;
  if (Trim(line).empty()) return step;
  std::string value;
  // Only the first "=" separates, so "CreateFile=C:\App\a=b.txt" keeps "C:\App\a=b.txt" whole as
  // its value.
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
    // The first ")" directly after "(" means an empty key, as in "()name".
    if (close == 1) {
      step.Kind = ukSkipped;
      step.Reason = "没有注册表键";
      return step;
    }
    step.Kind = ukRegValue;
    ParseRegKey(value.substr(1, close - 1), step);
    // ParseRegKey changes the Kind only to refuse, so any other value here means the key was not
    // usable.
    if (step.Kind != ukRegValue) return step;
    // Each later ")" is another reading: a key name may hold the character.
    for (size_t other = FindText(value, ")", close + 1); other != std::string::npos;
         other = FindText(value, ")", other + 1)) {
      TUninstStep alternative;
      ParseRegKey(value.substr(1, other - 1), alternative);
      // A new step starts as ukUnknown and ParseRegKey leaves that alone on success, so ukUnknown
      // here means the reading is valid. For "(ROOT\A)B)name" the step itself has key "A" and
      // value "B)name", and this adds key "A)B" with value "name".
      if (alternative.Kind == ukUnknown && alternative.RootName == step.RootName) {
        step.OtherSplits.emplace_back(alternative.KeyPath, value.substr(other + 1));
      }
    }
    return step;
  } else {
    step.Kind = ukUnknown;
    step.Reason = "未知的卸载项";
    return step;
  }
  // Path is filled even when the step is refused, so Kind has to be checked before Path is used.
  step.Path = NormalizeUninstPath(value);
  step.Reason = PathRefusal(value, folders);
  if (!step.Reason.empty()) step.Kind = ukRefused;
  return step;
}

// Blank lines are dropped here, so a log of nothing but blank lines gives an empty list, which
// PlanUninstall reports as poEmpty.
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
    // When the closing quote is missing, everything after the opening one is taken. With it, "C:\A
    // B\x.exe" in quotes followed by " -k" gives C:\A B\x.exe.
    const size_t close = text.find('"', 1);
    return text.substr(1, close == std::string::npos ? std::string::npos : close - 1);
  }
  const size_t end = ServiceProgramEnd(text);
  return end == std::string::npos ? text : text.substr(0, end);
}

std::string ReadUninstLogText(const std::string& bytes, TStringList& lines) {
  // Cleared before any check, so after a refusal the caller holds an empty list and not the lines
  // of an earlier log.
  lines.Clear();
  size_t start = 0;
  if (bytes.compare(0, 3, "\xEF\xBB\xBF") == 0) start = 3;
  if (bytes.compare(0, 2, "\xFF\xFE") == 0 || bytes.compare(0, 2, "\xFE\xFF") == 0) {
    return "第 1 行：文件是 UTF-16 编码，不是安装程序写的卸载信息";
  }
  size_t lineNumber = 1;
  for (size_t i = start; i < bytes.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(bytes[i]);
    // Only LF raises the number, so a CR LF pair counts as one line end.
    if (c == '\n') {
      ++lineNumber;
      continue;
    }
    const std::string where = "第 " + std::to_string(lineNumber) + " 行：";
    if (c == 0) return where + "含有空字节";
    if ((c < 32 && c != '\t' && c != '\r') || c == 0x7F || c == 0xFF) {
      return where + "含有不是文本的字节";
    }
    // A lead byte at the very end gets trail 0 and is refused, as is one directly before a line
    // end (0x0A is below 0x40). A valid second byte is skipped, so it is not judged as a character
    // of its own. The single byte 0x80 is accepted.
    if (c >= 0x81 && c <= 0xFE) {
      // A double-byte character: its second byte 0x40-0xFE, not 0x7F.
      const unsigned char trail = i + 1 < bytes.size() ? static_cast<unsigned char>(bytes[i + 1]) : 0;
      if (trail < 0x40 || trail == 0x7F || trail == 0xFF) return where + "含有不是文本的字节";
      ++i;
    }
  }
  // SetText stops at a NUL byte; since one has already been refused above, the whole text is
  // taken.
  lines.SetText(bytes.substr(start));
  return std::string();
}

// A refused or skipped step counts as recognised, because its keyword was known. An empty list
// would also give the refusal, so PlanUninstall deals with that case first.
std::string UnrecognisedLogRefusal(const std::vector<TUninstStep>& steps) {
  for (const TUninstStep& step : steps) {
    if (step.Kind != ukUnknown) return std::string();
  }
  return "第 1 行：没有可识别的卸载项";
}

std::string ServiceProgramFile(const std::string& binaryPath) {
  std::string path = ServiceProgramPath(binaryPath);
  for (const char* prefix : {"\\??\\", "\\\\?\\", "\\\\.\\"}) {
    const std::string p = prefix;
    if (path.compare(0, p.size(), p) == 0) {
      path.erase(0, p.size());
      // At most one prefix is taken off.
      break;
    }
  }
  path = NormalizeUninstPath(path);
  const std::vector<std::string> parts = PathParts(path);
  std::vector<std::string> kept;
  for (size_t i = 0; i < parts.size(); ++i) {
    if (parts[i] == ".") continue;
    if (parts[i] == "..") {
      // The first part, the drive, is never popped: "C:\App\bin\..\svc.exe" becomes
      // "C:\App\svc.exe", and "C:\..\x.exe" becomes "C:\x.exe".
      if (kept.size() > 1) kept.pop_back();
      continue;
    }
    kept.push_back(parts[i]);
  }
  std::string out;
  for (size_t i = 0; i < kept.size(); ++i) out += (i == 0 ? "" : "\\") + kept[i];
  return out;
}

namespace {

// True when path is prefix or lies below it. The match must end at a backslash or at the end of
// path, so "Software\PoliciesX" is not taken to lie under "Software\Policies". Swapping the
// arguments asks whether a key lies above another.
bool StartsWithName(const std::string& path, const std::string& prefix) {
  return path.size() >= prefix.size() && SameFileName(path.substr(0, prefix.size()), prefix) &&
         (path.size() == prefix.size() || path[prefix.size()] == '\\');
}

// Keys of the system in every tree (the machine's and each user's): none of them, nor a key
// above one, is removed.
const char* const kSystemKeys[] = {
    "Software\\Microsoft\\Windows\\CurrentVersion\\Run",
    "Software\\Microsoft\\Windows\\CurrentVersion\\RunOnce",
    "Software\\Microsoft\\Windows\\CurrentVersion\\RunOnceEx",
    "Software\\Microsoft\\Windows\\CurrentVersion\\RunServices",
    "Software\\Microsoft\\Windows\\CurrentVersion\\RunServicesOnce",
    "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall",
    "Software\\Microsoft\\Windows\\CurrentVersion\\App Paths",
    "Software\\Microsoft\\Windows\\CurrentVersion\\SharedDLLs",
    "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders",
    "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\User Shell Folders",
    "Software\\Microsoft\\Windows\\CurrentVersion\\Policies",
    "Software\\Microsoft\\Windows NT\\CurrentVersion\\Winlogon",
    "Software\\Microsoft\\Windows NT\\CurrentVersion\\Image File Execution Options",
    "Software\\Microsoft\\Windows NT\\CurrentVersion\\ProfileList",
    "Software\\Microsoft\\Windows NT\\CurrentVersion\\Fonts",
    "Software\\Classes\\*\\shell",
    "Software\\Classes\\*\\shellex\\ContextMenuHandlers",
    "Software\\Classes\\*\\shellex\\PropertySheetHandlers",
    "Software\\Classes\\Directory\\shell",
    "Software\\Classes\\Directory\\shellex\\ContextMenuHandlers",
    "Software\\Classes\\Directory\\Background\\shellex\\ContextMenuHandlers",
    "Software\\Classes\\Folder\\shell",
    "Software\\Classes\\Folder\\shellex\\ContextMenuHandlers",
    "Software\\Classes\\AllFilesystemObjects\\shellex\\ContextMenuHandlers",
    "Software\\Classes\\Drive\\shellex\\ContextMenuHandlers",
    "Software\\Classes\\exefile\\shell\\open\\command",
    "Software\\Classes\\CLSID",
    "Software\\Classes\\Interface",
    "Software\\Classes\\TypeLib",
    "Software\\Classes\\AppID",
    "Software\\Policies",
    "Control Panel\\Desktop",
    "Environment",
};

// Trees whose keys and values belong to the system alone.
const char* const kSystemTrees[] = {
    "System",
    "Software\\Policies",
    "Software\\Microsoft\\Windows\\CurrentVersion\\Policies",
    "Software\\Microsoft\\Windows NT\\CurrentVersion\\Winlogon",
    "Software\\Microsoft\\Windows NT\\CurrentVersion\\Image File Execution Options",
    "Software\\Microsoft\\Windows NT\\CurrentVersion\\ProfileList",
    "Software\\Classes\\exefile",
    "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders",
    "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\User Shell Folders",
};

}  // namespace

// Brings the different views of the registry to one form, so that a single set of lists serves
// them all. ".abc" under the classes root becomes "Software\Classes\.abc"; under the users root,
// "<user>\Software\App" becomes "Software\App". Roots without a case here return the path as it
// is, less its leading backslashes.
std::string KeyInTree(const std::string& rootName, const std::string& keyPath) {
  std::string path = keyPath;
  while (!path.empty() && path[0] == '\\') path.erase(0, 1);
  if (rootName == kScriptRootNames[srClassesRoot]) return path.empty() ? "Software\\Classes" : "Software\\Classes\\" + path;
  if (rootName == kScriptRootNames[srCurrentConfig]) {
    return "System\\CurrentControlSet\\Hardware Profiles\\Current" + (path.empty() ? "" : "\\" + path);
  }
  if (rootName == kScriptRootNames[srUsers]) {
    // "<user>\\X" is that user's X; "<user>_Classes\\X" the user's classes.
    std::string user, rest;
    SplitAt(path, user, rest, "\\");
    if (rest.empty()) return std::string();
    const std::string classes = "_Classes";
    // The strict comparison asks for at least one character before "_Classes", so a user part that
    // is just the suffix is treated as an ordinary name.
    if (user.size() > classes.size() &&
        SameFileName(user.substr(user.size() - classes.size()), classes)) {
      return "Software\\Classes\\" + rest;
    }
    return rest;
  }
  return path;
}

// PlanUninstall does not consult this or ValueRefusal: a registry step in its plan has passed only
// the checks of form in ParseRegKey.
std::string KeyRefusal(const std::string& rootName, const std::string& keyPath) {
  const std::string path = KeyInTree(rootName, keyPath);
  if (path.empty()) return "是注册表的根键";
  // "Software", "Software\\Classes" and every key right under "Software" (a vendor's) but
  // in Classes, where a key right under it is a file type or program of its own.
  const std::vector<std::string> parts = PathParts(path);
  if (parts.size() < 2) return "是系统的注册表键";
  // A vendor's key such as "Software\Vendor" gets past this test, and two-part keys outside
  // "Software" are left to the lists below.
  if (parts.size() == 2 && SameFileName(parts[0], "Software")) {
    if (SameFileName(parts[1], "Classes") || SameFileName(parts[1], "Microsoft") ||
        SameFileName(parts[1], "Wow6432Node")) {
      return "是系统的注册表键";
    }
  }
  for (const char* tree : kSystemTrees) {
    // Tested in both directions: keys inside a system tree are refused, and so are keys above one,
    // whose removal would take the tree along.
    if (StartsWithName(path, tree) || StartsWithName(tree, path)) return "是系统的注册表键";
  }
  for (const char* key : kSystemKeys) {
    // Tested in one direction only: the listed key and those above it are refused, those below are
    // not. "...\CurrentVersion\Uninstall" is kept, while "...\CurrentVersion\Uninstall\MyApp" may
    // go.
    if (StartsWithName(key, path)) return "是系统的注册表键";
  }
  return std::string();
}

// Looser than KeyRefusal: only kSystemTrees counts, and only at or below a tree. A value in
// "...\CurrentVersion\Run" may be deleted although the key itself may not.
std::string ValueRefusal(const std::string& rootName, const std::string& keyPath) {
  const std::string path = KeyInTree(rootName, keyPath);
  if (path.empty()) return "是注册表的根键";
  for (const char* tree : kSystemTrees) {
    if (StartsWithName(path, tree)) return "属于系统的配置";
  }
  return std::string();
}

TUninstPlan PlanUninstall(const std::string& logBytes, const TInstallRecord& record,
                          const TProtectedFolders& folders) {
  TUninstPlan plan;
  // This comes before any parsing, so bytes that do not match the record yield no steps at all.
  // Comparing the sizes first spares the digest when they already differ.
  if (logBytes.size() != record.LogSize || DigestText(logBytes) != record.LogDigest) {
    plan.Outcome = poMismatch;
    return plan;
  }
  TStringList log;
  plan.Reason = ReadUninstLogText(logBytes, log);
  if (plan.Reason.empty()) {
    std::vector<TUninstStep> steps = ReadUninstSteps(log, folders);
    if (steps.empty()) {
      plan.Outcome = poEmpty;
      return plan;
    }
    plan.Reason = UnrecognisedLogRefusal(steps);
    if (plan.Reason.empty()) {
      // The result is not needed: a value step that the record does not name stays as parsed, with
      // its OtherSplits still filled. A ready plan can also hold refused, skipped and unknown
      // steps, so each step's Kind still decides.
      for (TUninstStep& step : steps) ReadValueAsRecorded(step, record);
      plan.Outcome = poReady;
      plan.Steps.swap(steps);
      return plan;
    }
  }
  // Reached with Reason set, either by the encoding check or because no entry was recognised.
  plan.Outcome = poDamaged;
  return plan;
}

bool ReadValueAsRecorded(TUninstStep& step, const TInstallRecord& record) {
  if (step.Kind != ukRegValue) return false;
  // The step's own reading, at the first ")", has precedence; the others are tried in order only
  // when the record lacks it. An emptied OtherSplits after success shows that the reading is
  // settled.
  if (record.FindValue(step.RootName, step.KeyPath, step.ValueName)) {
    step.OtherSplits.clear();
    return true;
  }
  for (const auto& reading : step.OtherSplits) {
    if (record.FindValue(step.RootName, reading.first, reading.second)) {
      // reading refers into OtherSplits, so both parts are copied before the list is cleared, and
      // the return must follow because the loop's container is then empty.
      step.KeyPath = reading.first;
      step.ValueName = reading.second;
      step.OtherSplits.clear();
      return true;
    }
  }
  return false;
}

std::vector<std::string> RecordedFoldersToRemove(const TInstallRecord& record,
                                                 const TProtectedFolders& folders) {
  std::vector<std::string> out;
  for (const std::string& folder : record.Folders) {
    if (!PathRefusal(folder, folders).empty()) continue;
    bool above = false;
    // PathRefusal stops only a protected folder itself. This also drops a folder that contains
    // one: with "D:\Data\Profiles" protected, "D:\Data" is left out.
    for (const std::string& guarded : folders.Folders) above = above || PathInFolder(guarded, folder);
    if (!above) out.push_back(folder);
  }
  return out;
}

std::vector<std::string> RecordedKeysToRemove(const TInstallRecord& record) {
  std::vector<std::string> out;
  for (const std::string& key : record.Keys) {
    std::string root, path;
    // A recorded key without a backslash gives an empty path, which KeyRefusal turns down for each
    // root, so a bare root never reaches the result.
    SplitAt(key, root, path, "\\");
    if (KeyRefusal(root, path).empty()) out.push_back(key);
  }
  return out;
}
