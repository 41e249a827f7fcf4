// The script line parser with its placeholder replacement and backslash folding, over a run of
// lines that share the parser's state, and the text and path helpers it is built on.
//
// Input: lines. "#S=", "#W=", "#Y=", "#A=" and "#B=" set the folders that (SourceDir),
// (WindowsDir), (WindowsSystemDir), (ApplicationDir) and (AppDir) stand for (a folder may hold
// a placeholder itself); every other line is parsed as a script line.
#include <cstring>

#include "FuzzText.h"
#include "ScriptParser.h"
#include "Text.h"

namespace {

void CheckHelpers(const std::string& line) {
  // A path is its folder part followed by its file-name part.
  FUZZ_CHECK(ExtractFilePath(line) + ExtractFileName(line) == line);
  FUZZ_CHECK(ReplaceAll(line, "\\", "\\") == line);
  const std::string trimmed = Trim(line);
  FUZZ_CHECK(trimmed.size() <= line.size());
  FUZZ_CHECK(trimmed.empty() || (static_cast<unsigned char>(trimmed.front()) > 32 &&
                                 static_cast<unsigned char>(trimmed.back()) > 32));
  (void)ReplaceAllIgnoreCase(line, "(appdir)", "C:\\x\x81\\");
  (void)HexToInt(line);
  (void)HexToByte(line);
  std::string left, right;
  if (!SplitAt(line, left, right, "=")) FUZZ_CHECK(left == line && right.empty());
}

}  // namespace

void FuzzScriptLine(const uint8_t* data, size_t size) {
  const TStringList lines = InputLines(InputText(data, size));
  TScriptParser parser;
  parser.FSetupDir = "X:\\Setup\\";
  parser.FWindowsDir = "C:\\windows\\";
  parser.FSystemDir = "C:\\windows\\system32\\";
  parser.FAppDir = "C:\\App\\\x81\\";  // a double-byte character whose second byte is "\"
  parser.FAppDirBare = "C:\\App\\\x81";

  for (const std::string& line : lines.Lines) {
    if (line.size() >= 3 && line[0] == '#' && line[2] == '=') {
      const std::string folder = line.substr(3);
      switch (line[1]) {
        case 'S': parser.FSetupDir = folder; continue;
        case 'W': parser.FWindowsDir = folder; continue;
        case 'Y': parser.FSystemDir = folder; continue;
        case 'A': parser.FAppDir = folder; continue;
        case 'B': parser.FAppDirBare = folder; continue;
        default: break;
      }
    }
    CheckHelpers(line);
    parser.ParseScriptLine(line);
    FUZZ_CHECK(parser.FPlatform >= 0 && parser.FPlatform <= 2);
    FUZZ_CHECK(parser.FCmdKind <= ckSaveCloseFile);
    if (parser.FCmdKind == ckCreateFile || parser.FCmdKind == ckIncUsageCount) {
      // The copy's file name has no folder part left (a byte after a lead byte is the second
      // byte of its character whatever its value, so only separators at boundaries count).
      FUZZ_CHECK(FindText(parser.FCmdName, ":") == std::string::npos);
      FUZZ_CHECK(FindText(parser.FCmdName, "\\") == std::string::npos);
    }
    if (parser.FCmdKind == ckAddRegValue) {
      FUZZ_CHECK(parser.FValueType >= rvString && parser.FValueType <= rvExpandText);
    }
    std::string entry;
    parser.MakeUninstEntry(parser.FCmdKind == ckAddRegValue ? parser.FCmdName : parser.FCmdValue,
                           entry);
  }
}

FUZZ_TARGET(FuzzScriptLine)
