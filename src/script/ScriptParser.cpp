// ParseScriptLine: one command line of Setup.inf into the command fields of TFormInstaller.
#include <cstring>

#include "FileUtils.h"
#include "InstCodes.h"
#include "frmMain.h"

namespace {

struct Keyword {
  const char* name;
  TCommandKind kind;
};

const Keyword kKeywords[] = {
    {"SourceDir", ckSourceDir},         {"CreateDir", ckCreateDir},
    {"CreateFile", ckCreateFile},       {"IncUsageCount", ckIncUsageCount},
    {"Platform", ckPlatform},           {"CreateRegKey", ckCreateRegKey},
    {"AddRegValue", ckAddRegValue},     {"CreateService", ckCreateService},
    {"OpenFile", ckOpenFile},           {"FileAppend", ckFileAppend},
    {"CheckAppend", ckCheckAppend},     {"SaveCloseFile", ckSaveCloseFile},
};

// The comparison is exact, so "createdir" gives ckNone, and such a line gets only the placeholders
// and the folding.
TCommandKind KindOf(const std::string& name) {
  for (const Keyword& k : kKeywords) {
    if (name == k.name) return k.kind;
  }
  return ckNone;
}

// Every two consecutive backslashes become one, scanning from the left without overlap.
std::string FoldBackslashes(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  size_t i = 0;
  while (i < text.size()) {
    // Three backslashes become two: the first pair folds and the third, having no partner, is
    // copied by the other branch.
    if (text[i] == '\\' && i + 1 < text.size() && text[i + 1] == '\\') {
      out += '\\';
      i += 2;
    } else {
      // Stepping by whole characters keeps a later byte of a multi-byte character from being
      // tested as a backslash.
      size_t n = CharLength(text, i);
      out.append(text, i, n);
      i += n;
    }
  }
  return out;
}

// Type of an AddRegValue operand: a prefix counts only where its first occurrence starts
// right behind the operand's first "=" (at the start when there is no "=").
TRegValueType DetectValueType(const std::string& operand) {
  size_t eq = FindText(operand, "=");
  // In "Count=dword:5" the "=" is at 5, so the value starts at 6, where "dword:" is found.
  const size_t valueStart = eq == std::string::npos ? 0 : eq + 1;
  static const struct {
    const char* prefix;
    TRegValueType type;
  } kPrefixes[] = {
      {"dword:", rvDword},
      {"hex:", rvBinary},
      {"hex(2):", rvExpandHex},
      {"myhex(2):", rvExpandText},
  };
  for (const auto& p : kPrefixes) {
    // "hex(2):" also occurs inside "myhex(2):", but two characters behind the value's start, so
    // that row does not match and the search goes on.
    if (FindText(operand, p.prefix) == valueStart) return p.type;
  }
  return rvString;
}

}  // namespace

void TFormInstaller::ParseScriptLine(const std::string& line) {
  SplitAt(line, FCmdName, FCmdValue, "=");

  // Placeholders, in this order; a later row also searches what an earlier one put in.
  FCmdValue = ReplaceAll(FCmdValue, "(SourceDir)", FSetupDir);
  FCmdValue = ReplaceAll(FCmdValue, "(WindowsDir)", FWindowsDir);
  FCmdValue = ReplaceAll(FCmdValue, "(WindowsSystemDir)", FSystemDir);
  FCmdValue = ReplaceAll(FCmdValue, "(ApplicationDir)", FAppDir);
  FCmdValue = ReplaceAll(FCmdValue, "(AppDir)", FAppDirBare);

  // The kind has to be taken before the switch, where several cases put a part of the operand into
  // FCmdName.
  FCmdKind = KindOf(FCmdName);
  switch (FCmdKind) {
    case ckSourceDir:
      FCmdValue = AddBackslash(FCmdValue);
      break;
    case ckCreateDir:
      FCmdValue = RemoveBackslash(FCmdValue);
      break;
    case ckCreateFile:
    case ckIncUsageCount:
      FCmdName = ExtractFileName(FCmdValue);
      break;
    case ckOpenFile:
      FTextFileName = FCmdValue;
      break;
    case ckCheckAppend:
      SplitAt(FCmdValue, FCmdName, FCmdValue, ",");
      break;
    case ckSaveCloseFile:
      // Without a value, the name set by an earlier OpenFile stays in force.
      if (!FCmdValue.empty()) FTextFileName = FCmdValue;
      break;
    case ckPlatform:
      FPlatform = FCmdValue == "<Windows98>" ? 1 : FCmdValue == "<Windows2000>" ? 2 : 0;
      break;
    case ckCreateRegKey:
      // Kept whole, before the split and the folding: MakeUninstEntry writes it for this key and
      // for the AddRegValue lines that follow.
      FRegKeySpec = FCmdValue;
      SplitAt(FCmdValue, FCmdName, FCmdValue, "\\");
      FRegRootName = FCmdName;
      FRegKeyPath = FCmdValue;
      break;
    case ckAddRegValue:
      // The type is found on the whole operand, before the name is split off. "N=a=dword:1" is a
      // string here, but the remainder "a=dword:1" alone would pass for a dword.
      FValueType = DetectValueType(FCmdValue);
      SplitAt(FCmdValue, FCmdName, FCmdValue, "=");
      // Only typed values lose their prefix, so "Count=dword:10" leaves "10". A plain string may
      // hold a colon of its own, as in "C:\App", and must stay whole.
      if (FValueType != rvString) {
        std::string prefix;
        SplitAt(FCmdValue, prefix, FCmdValue, ":");
      }
      break;
    case ckNone:
    case ckFileAppend:
    case ckCreateService:
      break;
  }

  // Folding comes last and changes only FCmdValue, so FRegKeySpec keeps the doubled backslashes
  // that the uninstall record expects.
  FCmdValue = FoldBackslashes(FCmdValue);
}
