// The script's command model: one command line of Setup.inf parsed into the command fields,
// the uninstall entry it makes, and the hex byte lists of its registry values. Portable: the
// install engine carries the commands out, the package checker reads them without a system.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#include "PackedLines.h"
#include "ScriptLines.h"
#include "ScriptSchema.h"
#include "StringList.h"

// Type of an AddRegValue value, from the prefix of its value text.
enum TRegValueType : uint8_t {
  rvNone = 0,      // no AddRegValue parsed yet
  rvString = 1,    // no prefix
  rvExpandHex = 2, // "hex(2):" list of bytes
  rvDword = 3,     // "dword:" hex digits
  rvBinary = 4,    // "hex:" list of bytes
  rvExpandText = 5 // "myhex(2):" plain text
};

// One command line of Setup.inf, parsed: a value of its own, which the parser's state
// (TScriptParser::Take) or any other reader takes.
struct TScriptCommand {
  TCommandKind Kind = ckNone;
  std::string Name;               // as the command fields' FCmdName
  std::string Value;              // as FCmdValue: prepared, doubled backslashes folded
  std::string Operand;            // the text after the first "=", placeholders replaced, not folded
  TRegValueType ValueType = rvNone;  // AddRegValue: the type its value text names
  std::string KeyPath;            // CreateRegKey: the key path after the root, not folded
  int32_t Platform = 0;           // Platform: 1 Windows 9x family, 2 NT family, 0 none
};

// The command parsed last, with the folders its placeholders stand for. The install engine
// holds one and offers its fields under the same names.
class TScriptParser {
public:
  // --- Parser ---
  // Turns one command line into FCmdKind and its prepared operands: placeholders replaced,
  // keyword-specific preparation, doubled backslashes folded in FCmdValue.
  void ParseScriptLine(const std::string& line);
  // The command of one line with this parser's folders, leaving the parser as it is.
  TScriptCommand ParseCommand(const std::string& line) const;
  // The command becomes the one parsed last: FCmdKind, FCmdName and FCmdValue, and what its
  // kind sets besides (the text file of OpenFile and of SaveCloseFile with an operand, the
  // platform condition, the key of CreateRegKey, the value type of AddRegValue).
  void Take(TScriptCommand command);

  // --- Registry values ---
  // AddRegValue's value texts turned into registry data. A hex byte list is tokens separated
  // by ","; a list ending with ",\" goes on with the next line of the script. All bytes of
  // one value are collected in one buffer of kHexBufferSize bytes.
  static constexpr size_t kHexBufferSize = 1025;
  using THexBuffer = std::array<uint8_t, kHexBufferSize>;

  // Decodes the list text into dest, which has room for room bytes, and returns the number of
  // bytes stored; text is consumed (empty afterwards). A ",\" at its end is dropped first.
  // rvExpandHex: a token of exactly "00" stores nothing, any other HexToByte of the token;
  // every other type: the low 8 bits of HexToInt of the token. An empty token before or
  // between commas gives the byte 0; a "," at the very end gives no token. Raises
  // ERegistryException "Failed to set data for '<FCmdName>'" when the bytes would not fit;
  // nothing is stored beyond room.
  size_t ParseHexList(std::string& text, uint8_t* dest, size_t room);

  // Reads the hex list of the value in FCmdValue into buffer and returns its number of bytes.
  // lineIndex designates the AddRegValue line; while the line just decoded ends with ",\"
  // and the script has a further line, the index moves onto it and that line, trimmed and
  // otherwise as it stands, is decoded next (through FCmdValue). The index is left on the
  // last line consumed. Raises as ParseHexList when the value exceeds the buffer.
  size_t ReadHexValue(const TScriptLines& lines, int32_t& lineIndex, THexBuffer& buffer);

  // --- Uninstall record ---
  // The uninstall entry of the command parsed last, built from its value (FCmdValue, or
  // FCmdName for AddRegValue); entry is left as it was for a kind that makes none.
  void MakeUninstEntry(const std::string& value, std::string& entry);

  // --- Folders: every one but FAppDirBare ends with a backslash ---
  std::string FSetupDir;
  std::string FWindowsDir;
  std::string FSystemDir;
  std::string FAppDir;
  std::string FAppDirBare;

  // Platform condition of the script: 0 none, 1 Windows 9x family, 2 NT family.
  int32_t FPlatform = 0;

  // --- The command parsed last ---
  TCommandKind FCmdKind = ckNone;
  std::string FCmdName;
  std::string FCmdValue;
  TRegValueType FValueType = rvNone;
  std::string FRegKeySpec;   // whole operand of the last CreateRegKey, not folded
  std::string FRegRootName;  // its root name
  std::string FRegKeyPath;   // its key path, not folded
  std::string FTextFileName; // file of the text-file commands, not folded
};

// True when a hex list text ends with ",\\": the list goes on with the next line of the script.
bool IsContinuedList(const std::string& text);

// Every two consecutive backslashes become one, scanning from the left without overlap (at
// character boundaries): how the parser folds its operands and the uninstaller the keys.
std::string FoldBackslashes(const std::string& text);

// The lines of Uninst.log for the entries in the order of creation: the newest entry first,
// so that undoing them runs in the reverse order of the installation. Saved, every line ends
// with CR LF (TStringList::Text).
TStringList UninstLogLines(const TStringList& entries);
// The same lines as one text, every line followed by CR LF: the bytes of Uninst.log.
std::string UninstLogText(const TPackedLines& entries);
