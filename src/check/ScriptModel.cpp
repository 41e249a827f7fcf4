/*
 * Follows an install script the way the executor would run it, but turns each step into
 * diagnostics, plan lines and predicted uninstall entries instead of changing the system. Walk
 * hands the object to WalkScript twice, as the parser whose command fields get filled and as the
 * system that receives the operations. SeeCommand must come before a command's own operation,
 * because it stores the line and column at which the operations report. Selected root, source
 * folder, created folders and platform conditions carry over from one line to the next, so results
 * depend on script order.
 */
#include "ScriptModel.h"

#include <algorithm>

#include "CheckHelpers.h"
#include "Exception.h"
#include "ScriptWalk.h"
#include "Text.h"

using namespace checker;

namespace {

bool IsHexDigit(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// Renders at most 64 bytes, so that a long value does not flood the plan: the bytes 1 and 171 give
// "01 AB", and a longer value ends in " ...".
std::string HexBytes(const std::string& bytes) {
  static const char kHex[] = "0123456789ABCDEF";
  const size_t shown = std::min<size_t>(bytes.size(), 64);
  std::string out;
  for (size_t i = 0; i < shown; ++i) {
    if (i) out += ' ';
    // Unsigned, because a byte from 0x80 up held in a signed char would shift to a negative index
    // into kHex.
    const auto b = static_cast<unsigned char>(bytes[i]);
    out += kHex[b >> 4];
    out += kHex[b & 15];
  }
  if (shown < bytes.size()) out += " ...";
  return out;
}

// Any id but 1 gives the Windows2000 tag, so callers test for 0, no condition, first.
const char* PlatformTag(int32_t id) { return id == 1 ? "<Windows98>" : "<Windows2000>"; }

// True when a hex list goes on in the next line. The size test comes first because size() - 2
// would wrap round on a shorter text and compare would throw.
bool EndsContinued(const std::string& text) {
  return text.size() >= 2 && text.compare(text.size() - 2, 2, ",\\") == 0;
}

}  // namespace

// Compares by prefix and leaves relative untouched on false. With the setup folder "C:\Pkg\", the
// path "c:\pkg\Resource\a.dll" gives "Resource\a.dll".
bool TScriptModel::InPackage(const std::string& path, std::string& relative) const {
  if (FSetupDir.empty() || !StartsWithIgnoringCase(path, FSetupDir)) return false;
  relative = path.substr(FSetupDir.size());
  return true;
}

// Looks for the likeliest cause first: stray blanks, then wrong case, then a misspelling. The
// first two return at once, so a name gets one diagnostic.
void TScriptModel::CheckUnknownName(int line, int column) {
  const std::string name = FCmdName;
  const std::string trimmed = Trim(name);
  for (const TScriptKeyword& k : kScriptKeywords) {
    const char* keyword = k.Name;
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
  // Starting at 3 with a strict comparison means only a distance of 0 to 2 earns a suggestion, and
  // of equally near keywords the first in the table wins.
  size_t bestDistance = 3;
  for (const TScriptKeyword& k : kScriptKeywords) {
    const char* keyword = k.Name;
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

void TScriptModel::CheckCopy(const std::string& source, int line, int column) {
  // Noted before the source is looked for, so a copy whose source is missing still counts as
  // installing its destination.
  InstalledFiles.insert(Lower(FCmdValue));
  if (FSourceDir.empty()) {
    Report(line, column, "source-before-sourcedir",
           "no SourceDir before this copy: its source " + Quote(FCmdName) +
               " is looked for in the current folder");
  } else {
    // A source outside the package cannot be looked up, so found stays true and no missing file is
    // reported; SetSourceFolder has already reported such a folder.
    std::string relative;
    // A large script copies the same few files many times: each is looked for once.
    bool found = true;
    if (InPackage(source, relative)) {
      const std::string key = Lower(relative);
      auto it = FSourceFound.find(key);
      // FileExists runs only on a miss; its answer, present or not, is kept under the lower-cased
      // name, so spellings that differ in case share one lookup.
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
  // Only folders strictly below the install folder are tested, by the longer size and the common
  // prefix. FCreatedFolders holds lower-cased paths with a trailing backslash, so folder has to
  // have the same form to be found.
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

// Works out the type and the bytes the registry would receive, terminating zero included, so that
// the plan can show their count and content.
void TScriptModel::WriteValue(const TScriptValue& value) {
  const int line = FLine, column = FColumn;
  if (FRegKeySpec.empty()) {
    Report(line, column, "value-before-key",
           "AddRegValue before any CreateRegKey: " + Quote(value.Name) +
               " is written into the root key " + FRoot + " itself");
  }
  // A value without a root name stays in the root selected so far, by CreateKey, an earlier value
  // or a counted copy.
  if (!value.RootName.empty() && FRoot != value.RootName) FRoot = value.RootName;
  std::string type, data;
  switch (value.Type) {
    case rvDword: {
      const std::string& digits = value.Text;
      if (digits.empty() || digits.size() > 8 ||
          !std::all_of(digits.begin(), digits.end(), IsHexDigit)) {
        Report(line, column, "dword-not-hex",
               "the dword value " + Quote(digits) + " is not 1 to 8 hex digits; it is written as " +
                   std::to_string(static_cast<uint32_t>(HexToInt(digits))));
      }
      // Text already reported as bad is converted all the same, so the plan shows what would be
      // written.
      const auto n = static_cast<uint32_t>(HexToInt(digits));
      type = "REG_DWORD";
      // Lowest byte first, as Windows stores a REG_DWORD: the digits 1A2B become 2B 1A 00 00.
      for (int k = 0; k < 4; ++k) data += static_cast<char>(n >> (8 * k) & 0xFF);
      break;
    }
    case rvBinary:
    case rvExpandHex:
      if (value.TooLong) {
        Report(line, column, "hex-too-long",
               "the value " + Quote(value.Name) + " holds more than " +
                   std::to_string(kHexBufferSize) + " bytes; the install fails on it");
      }
      if (value.CutOff) {
        // Reported at the script's last line, where the list breaks off, not at the line where the
        // value starts.
        Report(static_cast<int>(FLines->Count()), 1, "hex-cut-off",
               "the hex list of " + Quote(value.Name) + " goes on past the end of the script");
      }
      // Copied by count, since binary data may hold zero bytes that would end a C string early.
      data.assign(reinterpret_cast<const char*>(value.Bytes), value.Count);
      if (value.Type == rvExpandHex) {
        type = "REG_EXPAND_SZ";
        data += '\0';
      } else {
        type = "REG_BINARY";
      }
      break;
    case rvExpandText:
      type = "REG_EXPAND_SZ";
      // The zero is added as a character and counts in the size: "abc" shows as 4 bytes. Without a
      // plan nothing reads data, so the copy is spared.
      if (FOptions.WantPlan) data = value.Text + '\0';
      break;
    default:
      type = "REG_SZ";
      if (FOptions.WantPlan) data = value.Text + '\0';
      break;
  }
  if (FOptions.WantPlan)
    Plan(line, "registry value " + FRoot + "\\" + value.KeyPath + " : " + Quote(value.Name) + " " +
                 type + " [" + std::to_string(data.size()) + " bytes] " + HexBytes(data));
}

void TScriptModel::SetService(const TServiceBlock& block) {
  const int line = FLine, column = FColumn;
  const std::string& name = block.Name;
  if (!block.Complete) {
    Report(line, column, "service-block-short",
           "the block of service " + Quote(name) + " needs " +
               std::to_string(kServiceBlockReadLines) +
               " lines after this one, the script ends before; the install fails on it");
    // The loop below indexes lines after the command, and in a short block these may not exist.
    return;
  }
  static const struct {
    TServiceGroup group;
    const char* what;
  } kGroups[] = {{sgAccess, "access"}, {sgServiceType, "type"}, {sgStartType, "start type"},
                 {sgErrorControl, "error control"}};
  std::string settings;
  // Offsets 2 to 5 from the command line hold access, type, start type and error control, in the
  // order of kGroups. FLine is FIndex + 1, so line + n is the number of the line at FIndex + n.
  for (int n = 2; n <= 5; ++n) {
    std::string key, value;
    SplitAt((*FLines)[static_cast<size_t>(FIndex + n)], key, value, "=");
    const auto& g = kGroups[n - 2];
    if (!IsServiceConstant(value, g.group)) {
      Report(line + n, 1, "service-constant",
             "the service " + std::string(g.what) + " " + Quote(value) +
                 " is neither a name of its group nor a number; it gives 0");
    }
    settings += std::string(", ") + g.what + " " + std::to_string(ServiceConstantValue(value, g.group));
  }
  // The walk has parsed the sixth line: the command fields are its.
  if (FCmdKind != ckNone) {
    Report(line + kServiceBlockReadLines, 1, "service-path-keyword",
           "the program line of service " + Quote(name) + " is named " + Quote(FCmdName) +
               ", a command keyword: its value gets that command's treatment" +
               (FCmdKind == ckCreateDir || FCmdKind == ckCreateFile || FCmdKind == ckIncUsageCount
                    ? " and the previous uninstall entry is recorded again"
                    : ""));
  }
  Plan(line, "service " + Quote(name) + ": display name " + Quote(block.DisplayName) + settings +
                 ", program " + block.Program);
}

// FLines is set only for the length of the walk; SeeCommand, WriteValue and SetService dereference
// it and must not be called outside. The other fields keep their values afterwards, so the
// collected sets can be read then.
void TScriptModel::Walk(const TScriptLines& lines) {
  FLines = &lines;
  WalkScript(*this, lines, FOptions.PlatformId, *this);
  FLines = nullptr;
}

// Runs for passed-over commands too, with runs false: conditions and names are still checked,
// while plan steps wait for runs to be true.
void TScriptModel::SeeCommand(int32_t index, const std::string& line, int column, bool runs) {
  FIndex = index;
  FLine = index + 1;
  FColumn = column;
  const int lineNo = FLine;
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
      // A condition of 0 with a text after the "=" means the tag was not recognised; an empty
      // value also gives 0 but is not reported.
      if (FPlatform == 0 && !FCmdValue.empty()) {
        std::string hint;
        if (Lower(FCmdValue) == "<windows98>") hint = "; tags are case-sensitive: \"<Windows98>\"";
        if (Lower(FCmdValue) == "<windows2000>") hint = "; tags are case-sensitive: \"<Windows2000>\"";
        Report(lineNo, column, "platform-tag",
               Quote(FCmdValue) + " is neither <Windows98> nor <Windows2000>: the lines below run on every platform" + hint);
      }
      break;
    case ckCreateRegKey:
      // Stored before the test of runs, so that values below a key passed over on this family are
      // still compared with its condition.
      FKeyCondition = FPlatform;
      if (!runs) break;
      if (!IsRootName(FCmdName)) {
        Report(lineNo, column, "unknown-root",
               Quote(FCmdName) + " is no registry root" + RootHint(FCmdName) +
                   "; the key cannot be created");
      }
      if (FindText(FCmdValue, ")") != std::string::npos) {
        Report(lineNo, column, "key-parenthesis",
               "the key path " + Quote(FCmdValue) +
                   " holds \")\": the uninstall entry (key)name of its values reads as several "
                   "keys, and only the install record tells which one is meant");
      }
      break;
    case ckAddRegValue:
      // Only two different conditions clash, such as a key under 1 and a value under 2; a 0 on
      // either side means no condition and is not reported.
      if (FPlatform != 0 && FKeyCondition != 0 && FPlatform != FKeyCondition) {
        Report(lineNo, column, "platform-mismatch",
               "this value is written under " + std::string(PlatformTag(FPlatform)) +
                   ", but its key is created only under " + PlatformTag(FKeyCondition));
      }
      if (!runs && (FValueType == rvBinary || FValueType == rvExpandHex) &&
          EndsContinued(FCmdValue)) {
        // The executor reads the continuation lines as command lines on this family.
        int32_t last = index;
        const int32_t count = static_cast<int32_t>(FLines->Count());
        while (last + 1 < count) {
          int unused = 0;
          std::string next;
          FLines->Trimmed(static_cast<size_t>(++last), next, unused);
          if (!EndsContinued(next)) break;
        }
        // The larger bound is kept, so a value inside an already quiet stretch cannot shorten it.
        FQuietUntil = std::max(FQuietUntil, last);
      }
      break;
    case ckCreateService:
      PlatformDependent = true;
      // Collected whether or not the service runs on this family.
      ServiceNames.insert(FCmdValue);
      if (!runs) FQuietUntil = std::max(FQuietUntil, index + kServiceBlockLines);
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
    // Source folder, folder and copy commands get their reports and plan steps in SetSourceFolder,
    // CreateFolder and CopyFileIn.
    default:
      break;
  }
}

void TScriptModel::SetSourceFolder(const std::string& folder) {
  // Stored even when outside the package: CheckCopy takes an empty FSourceDir to mean that no
  // SourceDir came before.
  FSourceDir = folder;
  std::string relative;
  if (!InPackage(FSourceDir, relative)) {
    Report(FLine, FColumn, "source-outside-package",
           "the source folder " + Quote(FSourceDir) + " is outside the package; its files are not checked");
  }
  Plan(FLine, "source folder " + FSourceDir);
}

void TScriptModel::CreateFolder(const std::string& folder) {
  // Folder creation makes every parent too: a copy into any of them finds its folder.
  for (std::string made = AddBackslash(folder); !made.empty();) {
    // A folder already in the set was added together with its parents, so the climb can stop.
    // "C:\App\Data" adds "c:\app\data\", then "c:\app\", and so on up.
    if (!FCreatedFolders.insert(Lower(made)).second) break;
    const std::string parent = ExtractFilePath(RemoveBackslash(made));
    // At the top of a path the parent gets no shorter; without this test the loop would rely on
    // the set alone to end.
    if (parent.size() >= made.size()) break;
    made = parent;
  }
  Plan(FLine, "create folder " + folder);
}

// The destination parameter stays unnamed because CheckCopy takes it from FCmdValue, so the
// parser's fields must still be those of this copy.
void TScriptModel::CopyFileIn(const std::string& source, const std::string&, bool counter) {
  CheckCopy(source, FLine, FColumn);
  // The usage counter selects HKEY_LOCAL_MACHINE in the run's registry object.
  if (counter) FRoot = kScriptRootNames[srLocalMachine];
}

void TScriptModel::CreateKey(const std::string& rootName, const std::string& path,
                             const std::string&) {
  // Later values that name no root of their own are shown under this one.
  FRoot = rootName;
  Plan(FLine, "registry key " + rootName + "\\" + path);
}

// The count rises for each entry, but the text is kept only when a log is wanted, so the list may
// be empty while the count is not.
void TScriptModel::Record(const std::string& entry) {
  ++FResult.UninstCount;
  if (FOptions.WantLog) FResult.UninstEntries.Add(entry);
}
