#include "ScriptWalk.h"

#include <algorithm>

#include "Exception.h"
#include "Text.h"

bool IsCommandLine(const std::string& trimmed) { return !trimmed.empty() && trimmed[0] != ';'; }

bool ObeysPlatformCondition(TCommandKind kind) {
  switch (kind) {
    case ckCreateRegKey:
    case ckAddRegValue:
    case ckOpenFile:
    case ckFileAppend:
    case ckCheckAppend:
    case ckSaveCloseFile:
      return true;
    default:
      return false;
  }
}

bool CommandRuns(TCommandKind kind, int32_t condition, int platformId) {
  if (kind == ckCreateService) return platformId == 2;
  if (ObeysPlatformCondition(kind)) return condition == 0 || condition == platformId;
  return true;
}

std::string CopySourcePath(const std::string& sourceDir, const std::string& fileName) {
  return sourceDir + fileName;
}

bool TScriptRecord::Take(TCommandKind kind, std::string& entry) {
  const bool record = kind == ckCreateDir || kind == ckCreateFile || kind == ckIncUsageCount ||
                      ((kind == ckCreateRegKey || kind == ckAddRegValue) && RegEntryPending);
  if (!record) return false;
  RegEntryPending = false;
  entry = Entry;
  return true;
}

// --- Service constants ---

namespace {

bool FindGroupName(TServiceGroup group, const std::string& name, int32_t& value) {
  for (const TServiceName& entry : kServiceNames) {
    if (entry.Group == group && name == entry.Name) {
      value = entry.Value;
      return true;
    }
  }
  return false;
}

int DigitValue(char c, int base) {
  if (c >= '0' && c <= '9') return c - '0';
  if (base == 16 && c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (base == 16 && c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The integer at the start of text: spaces skipped, an optional sign, then decimal digits
// or hex digits after "$", "x", "X", "0x" or "0X". Reading stops at the first character
// that does not belong; when such a character follows, the sign is disregarded. Eight hex
// digits fill 32 bits (so "$FFFFFFFF" is -1). No digit, or a number beyond 32 bits, gives 0.
int64_t ReadInteger(const std::string& text) {
  const size_t n = text.size();
  size_t i = 0;
  while (i < n && text[i] == ' ') ++i;
  bool negative = false;
  if (i < n && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
  int base = 10;
  if (i < n && (text[i] == '$' || text[i] == 'x' || text[i] == 'X')) {
    base = 16;
    i += 1;
  } else if (i + 1 < n && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X')) {
    base = 16;
    i += 2;
  }
  const uint64_t limit = base == 16 ? 0xFFFFFFFFull : 0x7FFFFFFFull;
  uint64_t value = 0;
  bool anyDigit = false;
  for (; i < n; ++i) {
    const int digit = DigitValue(text[i], base);
    if (digit < 0) break;
    value = value * base + digit;
    if (value > limit) return 0;
    anyDigit = true;
  }
  if (!anyDigit) return 0;
  const int64_t number = base == 16 ? static_cast<int32_t>(static_cast<uint32_t>(value))
                                    : static_cast<int64_t>(value);
  const bool foreignFollows = i < n;
  return negative && !foreignFollows ? -number : number;
}

}  // namespace

int32_t ServiceConstantValue(const std::string& value, TServiceGroup group) {
  const int64_t number = ReadInteger(value);
  if (number >= 1 && number <= INT32_MAX) return static_cast<int32_t>(number);
  int32_t result = 0;
  FindGroupName(group, value, result);
  return result;
}

bool IsServiceConstant(const std::string& value, TServiceGroup group) {
  const int64_t number = ReadInteger(value);
  if (number >= 1 && number <= INT32_MAX) return true;
  int32_t result = 0;
  return FindGroupName(group, value, result);
}

// --- Shortcuts ---

TShortcutPlace PlaceShortcut(const std::string& shellFolder, const std::string& subFolder,
                             const std::string& fileName) {
  TShortcutPlace place;
  place.Folder = AddBackslash(shellFolder);
  if (!subFolder.empty()) place.Folder = AddBackslash(place.Folder + subFolder);
  place.Path = place.Folder + fileName;
  if (!subFolder.empty()) place.Entries.Add("CreateFolder_PM=" + place.Folder);
  place.Entries.Add("CreateFile_PM=" + place.Path);
  return place;
}

std::string ShortcutTarget(const std::string& target, const std::string& appDir) {
  return ReplaceAllIgnoreCase(target, "(ApplicationDir)", appDir);
}

// --- The walk ---

TServiceBlock ReadServiceBlock(TScriptParser& parser, const TScriptLines& lines, int32_t& index) {
  TServiceBlock block;
  block.Name = parser.FCmdValue;
  const int64_t count = static_cast<int64_t>(lines.Count());
  if (static_cast<int64_t>(index) + kServiceBlockReadLines >= count) {
    block.FirstMissing = std::max<int64_t>(static_cast<int64_t>(index) + 1, count);
    return block;
  }
  block.Complete = true;
  auto line = [&](int32_t n) { return lines[static_cast<size_t>(index + n)]; };
  std::string key;
  SplitAt(line(1), key, block.DisplayName, "=");
  auto constant = [&](int32_t n, TServiceGroup group) {
    std::string value;
    SplitAt(line(n), key, value, "=");
    return ServiceConstantValue(value, group);
  };
  block.Access = constant(2, sgAccess);
  block.ServiceType = constant(3, sgServiceType);
  block.StartType = constant(4, sgStartType);
  block.ErrorControl = constant(5, sgErrorControl);
  parser.ParseScriptLine(line(kServiceBlockReadLines));
  block.Program = parser.FCmdValue;
  index += kServiceBlockLines;
  return block;
}

namespace {

}  // namespace

TScriptValue ReadScriptValue(TScriptParser& parser, const TScriptLines& lines, int32_t& index,
                             TScriptParser::THexBuffer& buffer) {
  TScriptValue value;
  value.RootName = parser.FRegRootName;
  value.KeyPath = parser.FRegKeyPath;
  value.Name = parser.FCmdName;
  value.Type = parser.FValueType;
  if (value.Type == rvBinary || value.Type == rvExpandHex) {
    const int32_t first = index;
    const int32_t count = static_cast<int32_t>(lines.Count());
    const bool firstContinued = IsContinuedList(parser.FCmdValue);
    std::string text;
    int column = 0;
    // Whether the line at index, the last one taken, ends with ",\".
    auto continued = [&] {
      if (index == first) return firstContinued;
      lines.Trimmed(static_cast<size_t>(index), text, column);
      return IsContinuedList(text);
    };
    try {
      value.Count = parser.ReadHexValue(lines, index, buffer);
      value.Bytes = buffer.data();
    } catch (const ERegistryException&) {
      // The buffer is full; the rest of the value is passed over as the reader would have
      // taken it.
      value.TooLong = true;
      value.Bytes = buffer.data();
      value.Count = buffer.size();
      while (index + 1 < count && continued()) ++index;
    }
    value.CutOff = index + 1 >= count && continued();
  } else {
    value.Text = parser.FCmdValue;
  }
  return value;
}

void WalkScript(TScriptParser& parser, const TScriptLines& lines, int platformId,
                IScriptSystem& system) {
  TScriptRecord record;
  TStringList text;           // the text file being edited
  bool textModified = false;  // set by FileAppend and CheckAppend, never cleared
  std::string sourceDir;      // empty before the first SourceDir
  std::string line, entry;
  const int32_t count = static_cast<int32_t>(lines.Count());
  for (int32_t index = 0; index < count; ++index) {
    int column = 1;
    lines.Trimmed(static_cast<size_t>(index), line, column);
    if (!IsCommandLine(line)) continue;
    parser.ParseScriptLine(line);
    const bool runs = CommandRuns(parser.FCmdKind, parser.FPlatform, platformId);
    system.SeeCommand(index, line, column, runs);

    // The readers of continued hex values and of service blocks take further lines and leave
    // index on the last line they consumed; every other command leaves it where it is.
    if (runs) {
      switch (parser.FCmdKind) {
        case ckNone:
        case ckPlatform:
          break;
        case ckSourceDir:
          sourceDir = parser.FCmdValue;
          system.SetSourceFolder(parser.FCmdValue);
          break;
        case ckCreateDir:
          system.CreateFolder(parser.FCmdValue);
          parser.MakeUninstEntry(parser.FCmdValue, record.Entry);
          break;
        case ckCreateFile:
        case ckIncUsageCount:
          // The source has the destination's file name and lies in the source folder.
          system.CopyFileIn(CopySourcePath(sourceDir, parser.FCmdName), parser.FCmdValue,
                          parser.FCmdKind == ckIncUsageCount);
          parser.MakeUninstEntry(parser.FCmdValue, record.Entry);
          break;
        case ckCreateRegKey:
          system.CreateKey(parser.FCmdName, parser.FCmdValue, line);
          record.RegEntryPending = true;
          parser.MakeUninstEntry(parser.FCmdValue, record.Entry);
          break;
        case ckAddRegValue: {
          TScriptParser::THexBuffer buffer{};
          system.WriteValue(ReadScriptValue(parser, lines, index, buffer));
          record.RegEntryPending = true;
          parser.MakeUninstEntry(parser.FCmdName, record.Entry);
          break;
        }
        case ckCreateService: {
          // Elsewhere than on the NT family the block's lines are read as command lines.
          const TServiceBlock block = ReadServiceBlock(parser, lines, index);
          system.SetService(block);
          if (!block.Complete) index = count;  // the script ends within the block
          break;
        }
        case ckOpenFile:
          system.LoadText(parser.FTextFileName, text);
          break;
        case ckFileAppend:
          text.Add(parser.FCmdValue);
          textModified = true;
          break;
        case ckCheckAppend: {
          // The matching line nearest the end is replaced; without one the line is added.
          auto& textLines = text.Lines;
          auto found = textLines.rend();
          if (!parser.FCmdName.empty()) {
            for (auto it = textLines.rbegin(); it != textLines.rend(); ++it) {
              if (FindText(*it, parser.FCmdName) != std::string::npos) {
                found = it;
                break;
              }
            }
          }
          if (found != textLines.rend()) {
            *found = parser.FCmdValue;
          } else {
            textLines.push_back(parser.FCmdValue);
          }
          textModified = true;
          break;
        }
        case ckSaveCloseFile:
          if (textModified) system.SaveText(parser.FTextFileName, text);
          text.Clear();
          break;
      }
    }

    // Record what the command created; a failed command has raised before this point.
    if (record.Take(parser.FCmdKind, entry)) system.Record(entry);
  }
}

namespace {

// The paths of a walk: a recording stand-in for the system that stops where the executor
// fails before anything of the line is made (a value too long, a service block cut short).
class TPathRecorder : public IScriptSystem {
public:

  void SetSourceFolder(const std::string&) override {}
  void CreateFolder(const std::string& folder) override { Paths.push_back({pkFolder, folder}); }
  void CopyFileIn(const std::string&, const std::string& dest, bool) override {
    Paths.push_back({pkFile, dest});
  }
  void CreateKey(const std::string&, const std::string&, const std::string&) override {}
  void WriteValue(const TScriptValue& value) override {
    if (value.TooLong) throw Exception(std::string());
  }
  void LoadText(const std::string& fileName, TStringList&) override {
    Paths.push_back({pkFile, fileName});
  }
  void SaveText(const std::string& fileName, const TStringList&) override {
    Paths.push_back({pkFile, fileName});
  }
  void SetService(const TServiceBlock& block) override {
    if (!block.Complete) throw Exception(std::string());
    Paths.push_back({pkProgram, block.Program});
  }
  void Record(const std::string&) override {}

  std::vector<TPlannedPath> Paths;
};

}  // namespace

std::vector<TPlannedPath> PlannedScriptPaths(const TScriptParser& folders,
                                             const TScriptLines& lines, int platformId) {
  TScriptParser parser;
  parser.FSetupDir = folders.FSetupDir;
  parser.FWindowsDir = folders.FWindowsDir;
  parser.FSystemDir = folders.FSystemDir;
  parser.FAppDir = folders.FAppDir;
  parser.FAppDirBare = folders.FAppDirBare;
  TPathRecorder recorder;
  try {
    WalkScript(parser, lines, platformId, recorder);
  } catch (const std::exception&) {
    // The executor fails on this line with its own message; what comes before stands.
  }
  return std::move(recorder.Paths);
}
