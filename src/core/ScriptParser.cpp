// ParseScriptLine: one command line of Setup.inf into the command fields; the uninstall
// entry of a command; the hex byte lists of registry values.
#include "ScriptParser.h"

#include <utility>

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

TScriptCommand TScriptParser::ParseCommand(const std::string& line) const {
  TScriptCommand command;
  std::string& name = command.Name;
  std::string& value = command.Value;
  SplitAt(line, name, value, "=");

  // Placeholders, in this order; a later row also searches what an earlier one put in.
  // Every placeholder starts with "(": an operand without one is left as it is.
  if (value.find('(') != std::string::npos) {
    ReplaceIn(value, "(SourceDir)", FSetupDir);
    ReplaceIn(value, "(WindowsDir)", FWindowsDir);
    ReplaceIn(value, "(WindowsSystemDir)", FSystemDir);
    ReplaceIn(value, "(ApplicationDir)", FAppDir);
    ReplaceIn(value, "(AppDir)", FAppDirBare);
  }
  command.Operand = value;

  command.Kind = KeywordKind(name);
  switch (command.Kind) {
    case ckSourceDir:
      value = AddBackslash(value);
      break;
    case ckCreateDir:
      value = RemoveBackslash(value);
      break;
    case ckCreateFile:
    case ckIncUsageCount:
      name = ExtractFileName(value);
      break;
    case ckCheckAppend:
      SplitAt(value, name, value, ",");
      break;
    case ckPlatform:
      command.Platform = value == "<Windows98>" ? 1 : value == "<Windows2000>" ? 2 : 0;
      break;
    case ckCreateRegKey:
      SplitAt(value, name, value, "\\");
      command.KeyPath = value;
      break;
    case ckAddRegValue:
      command.ValueType = DetectValueType(value);
      SplitAt(value, name, value, "=");
      if (command.ValueType != rvString) {
        std::string prefix;
        SplitAt(value, prefix, value, ":");
      }
      break;
    case ckOpenFile:
    case ckSaveCloseFile:
    case ckNone:
    case ckFileAppend:
    case ckCreateService:
      break;
  }

  value = FoldBackslashes(value);
  return command;
}

void TScriptParser::Take(TScriptCommand command) {
  FCmdKind = command.Kind;
  FCmdName = std::move(command.Name);
  FCmdValue = std::move(command.Value);
  switch (command.Kind) {
    case ckOpenFile:
      FTextFileName = std::move(command.Operand);
      break;
    case ckSaveCloseFile:
      if (!command.Operand.empty()) FTextFileName = std::move(command.Operand);
      break;
    case ckPlatform:
      FPlatform = command.Platform;
      break;
    case ckCreateRegKey:
      FRegKeySpec = std::move(command.Operand);
      FRegRootName = FCmdName;
      FRegKeyPath = std::move(command.KeyPath);
      break;
    case ckAddRegValue:
      FValueType = command.ValueType;
      break;
    default:
      break;
  }
}

void TScriptParser::ParseScriptLine(const std::string& line) { Take(ParseCommand(line)); }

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
