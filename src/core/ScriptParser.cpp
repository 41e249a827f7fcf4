// ParseScriptLine: one command line of Setup.inf into the command fields; the uninstall
// entry of a command; the hex byte lists of registry values.
#include "ScriptParser.h"

#include "Exception.h"
#include "Text.h"

namespace {

// ReplaceAll in place; a text without the placeholder is not copied.
void ReplaceIn(std::string& text, const char* what, const std::string& with) {
  if (text.find(what) != std::string::npos) text = ReplaceAll(text, what, with);
}

}  // namespace

std::string FoldBackslashes(const std::string& text) {
  if (text.find("\\\\") == std::string::npos) return text;
  std::string out;
  out.reserve(text.size());
  size_t i = 0;
  while (i < text.size()) {
    if (text[i] == '\\' && i + 1 < text.size() && text[i + 1] == '\\') {
      out += '\\';
      i += 2;
    } else {
      size_t n = CharLength(text, i);
      out.append(text, i, n);
      i += n;
    }
  }
  return out;
}

namespace {

// Type of an AddRegValue operand: a prefix counts only where its first occurrence starts
// right behind the operand's first "=" (at the start when there is no "=").
TRegValueType DetectValueType(const std::string& operand) {
  size_t eq = FindText(operand, "=");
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
    if (FindText(operand, p.prefix) == valueStart) return p.type;
  }
  return rvString;
}

}  // namespace

void TScriptParser::ParseScriptLine(const std::string& line) {
  SplitAt(line, FCmdName, FCmdValue, "=");

  // Placeholders, in this order; a later row also searches what an earlier one put in.
  // Every placeholder starts with "(": an operand without one is left as it is.
  if (FCmdValue.find('(') != std::string::npos) {
    ReplaceIn(FCmdValue, "(SourceDir)", FSetupDir);
    ReplaceIn(FCmdValue, "(WindowsDir)", FWindowsDir);
    ReplaceIn(FCmdValue, "(WindowsSystemDir)", FSystemDir);
    ReplaceIn(FCmdValue, "(ApplicationDir)", FAppDir);
    ReplaceIn(FCmdValue, "(AppDir)", FAppDirBare);
  }

  FCmdKind = KeywordKind(FCmdName);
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
      if (!FCmdValue.empty()) FTextFileName = FCmdValue;
      break;
    case ckPlatform:
      FPlatform = FCmdValue == "<Windows98>" ? 1 : FCmdValue == "<Windows2000>" ? 2 : 0;
      break;
    case ckCreateRegKey:
      FRegKeySpec = FCmdValue;
      SplitAt(FCmdValue, FCmdName, FCmdValue, "\\");
      FRegRootName = FCmdName;
      FRegKeyPath = FCmdValue;
      break;
    case ckAddRegValue:
      FValueType = DetectValueType(FCmdValue);
      SplitAt(FCmdValue, FCmdName, FCmdValue, "=");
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

  FCmdValue = FoldBackslashes(FCmdValue);
}

// --- Uninstall record ---

void TScriptParser::MakeUninstEntry(const std::string& value, std::string& entry) {
  switch (FCmdKind) {
    case ckCreateDir:
      entry = "CreateDir=" + value;
      break;
    case ckCreateFile:
      entry = "CreateFile=" + value;
      break;
    case ckIncUsageCount:
      entry = "IncUsageCount=" + value;
      break;
    case ckCreateRegKey:
      // The key as the script wrote it, doubled backslashes kept.
      entry = "CreateRegKey=" + FRegKeySpec;
      break;
    case ckAddRegValue:
      entry = "AddRegValue=(" + FRegKeySpec + ")" + value;
      break;
    default:
      break;
  }
}

TStringList UninstLogLines(const TStringList& entries) {
  TStringList log;
  log.Lines.assign(entries.Lines.rbegin(), entries.Lines.rend());
  return log;
}

std::string UninstLogText(const TPackedLines& entries) {
  size_t total = 0;
  for (const std::string& entry : entries) total += entry.size() + 2;
  std::string text;
  text.reserve(total);
  entries.ForEachBackwards([&](const std::string& entry) {
    text += entry;
    text += "\r\n";
  });
  return text;
}

// --- Registry values ---

// Neither byte can be the second byte of a double-byte character before it (a "," is never
// one), so bytes suffice.
bool IsContinuedList(const std::string& text) {
  return text.size() >= 2 && text.compare(text.size() - 2, 2, ",\\") == 0;
}

size_t TScriptParser::ParseHexList(std::string& text, uint8_t* dest, size_t room) {
  if (IsContinuedList(text)) text.resize(text.size() - 2);
  size_t stored = 0;
  size_t start = 0;
  while (start < text.size()) {
    size_t comma = FindText(text, ",", start);
    size_t end = comma == std::string::npos ? text.size() : comma;
    const std::string token = text.substr(start, end - start);
    start = comma == std::string::npos ? text.size() : comma + 1;

    if (FValueType == rvExpandHex && token == "00") continue;
    if (stored == room) {
      // Refused before anything reaches the registry: the value is not written at all.
      text.clear();
      throw ERegistryException(FormatMsg("Failed to set data for '%s'", FCmdName));
    }
    dest[stored++] = FValueType == rvExpandHex ? HexToByte(token)
                                               : static_cast<uint8_t>(HexToInt(token) & 0xFF);
  }
  text.clear();
  return stored;
}

size_t TScriptParser::ReadHexValue(const TScriptLines& lines, int32_t& lineIndex,
                                    THexBuffer& buffer) {
  bool continued = IsContinuedList(FCmdValue);
  size_t total = ParseHexList(FCmdValue, buffer.data(), buffer.size());
  // Continuation lines are taken as they stand: not parsed, no placeholders, no folding, and
  // neither blank nor comment lines skipped. A blank line ends the value.
  while (continued && lineIndex >= -1 &&
         static_cast<int64_t>(lineIndex) + 1 < static_cast<int64_t>(lines.Count())) {
    ++lineIndex;
    FCmdValue = Trim(lines[static_cast<size_t>(lineIndex)]);
    continued = IsContinuedList(FCmdValue);
    total += ParseHexList(FCmdValue, buffer.data() + total, buffer.size() - total);
  }
  return total;
}
