// The walk of Setup.inf, one for Setup.exe's executor, the package checker's plan, the fuzz
// target and the destination check, so that the predicted Uninst.log follows the real one:
// which lines are commands, which commands the platform lets run, where a copy takes its
// source, which commands are recorded and with which entry, and how service blocks and
// continued values are read. WalkScript drives an IScriptSystem, which each of them
// implements.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "ScriptLines.h"
#include "ScriptParser.h"
#include "StringList.h"

// A line the executor parses: after trimming, not empty and not starting with ";".
bool IsCommandLine(const std::string& trimmed);

// Registry and text-file commands obey the script's Platform condition.
bool ObeysPlatformCondition(TCommandKind kind);

// Whether a command of the kind is carried out under the condition (FPlatform) on a system of
// the platform family platformId (1 Windows 9x, 2 NT). CreateService runs on the NT family
// only, whatever the condition; when it does not run, its block's lines are read as command
// lines.
bool CommandRuns(TCommandKind kind, int32_t condition, int platformId);

// The source of CreateFile and IncUsageCount: the destination's file name (FCmdName) in the
// source folder (FSourceDir, empty before the first SourceDir, so the bare name).
std::string CopySourcePath(const std::string& sourceDir, const std::string& fileName);

// The uninstall record of one run: the entry that the current command built, and whether a
// registry command that succeeded waits for its record.
struct TScriptRecord {
  std::string Entry;
  bool RegEntryPending = false;

  // The record step after every command line, carried out or passed over. True when the
  // kind the line left (for a service block, the kind of its sixth line) records; entry
  // is then the entry to append. The entry is the one built last: a kind that records
  // without having built one (a service block's sixth line) repeats the previous entry.
  bool Take(TCommandKind kind, std::string& entry);
};

// --- Service blocks ---
// A CreateService line is followed by 11 lines read by position, untrimmed: display name,
// access, type, start type, error control (each "key=value"), the binary path (parsed as a
// script line), and five lines that are never read.
constexpr int32_t kServiceBlockLines = 11;
constexpr int32_t kServiceBlockReadLines = 6;

// The number a block line's value gives for the group: an integer of 1 or more (decimal, or
// hex after "$", "x", "0x"), else a name of the group (exact, case-sensitive), else 0.
int32_t ServiceConstantValue(const std::string& value, TServiceGroup group);

// True when the value is a name of the group, or an integer of 1 or more.
bool IsServiceConstant(const std::string& value, TServiceGroup group);

// --- Shortcuts ---
// Where a shortcut goes and what it records: the folder is the shell folder (with a trailing
// backslash added) or, with a sub-folder, that folder below it with a trailing backslash; the
// entries are "CreateFolder_PM=" folder (only with a sub-folder) and "CreateFile_PM=" folder
// followed by the file name, recorded whether or not the folder and file come into being.
struct TShortcutPlace {
  std::string Folder;
  std::string Path;
  TStringList Entries;
};
TShortcutPlace PlaceShortcut(const std::string& shellFolder, const std::string& subFolder,
                             const std::string& fileName);

// The shortcut's target: every "(ApplicationDir)", in any mix of case, becomes appDir.
std::string ShortcutTarget(const std::string& target, const std::string& appDir);

// --- The walk ---
// A registry value that an AddRegValue line writes.
struct TScriptValue {
  std::string RootName;  // the root of the last CreateRegKey; empty before the first
  std::string KeyPath;   // its key path, not folded
  std::string Name;      // the value's name
  TRegValueType Type = rvString;
  std::string Text;      // rvString, rvExpandText: the text; rvDword: its hex digits
  // rvBinary, rvExpandHex: the bytes of the list and its continuation lines.
  const uint8_t* Bytes = nullptr;
  size_t Count = 0;
  // The list holds more bytes than a value takes (TScriptParser::kHexBufferSize); Bytes and
  // Count then hold the buffer's bytes, all of it filled.
  bool TooLong = false;
  // The list's last line ends with ",\\" and is the script's last line.
  bool CutOff = false;
};

// The block of a CreateService line, read by position (kServiceBlockLines).
struct TServiceBlock {
  std::string Name;  // the service: CreateService's value
  // False when block line 6 lies beyond the script's end; then only FirstMissing is set: the
  // index of the first line beyond it (the script's number of lines).
  bool Complete = false;
  int64_t FirstMissing = 0;
  std::string DisplayName;  // block line 1's value
  int32_t Access = 0, ServiceType = 0, StartType = 0, ErrorControl = 0;  // lines 2 to 5
  std::string Program;  // block line 6 parsed as a script line: its value, as it stands
};

// The operations of the system that a walk of Setup.inf drives, one per thing a command does.
// An implementation carries them out (the executor), records them (the fuzz target, the
// planned paths) or judges them (the checker). An operation that fails raises; the walk lets
// the error through, so the run ends on that line. The walk asks nothing of it.
class IScriptSystem {
public:
  virtual ~IScriptSystem() = default;
  // Every command line, parsed, before it is carried out: its index, the line trimmed, the
  // column its text starts at, and whether the platform lets it run.
  virtual void SeeCommand(int32_t /*index*/, const std::string& /*line*/, int /*column*/,
                          bool /*runs*/) {}
  // SourceDir: the folder copies take their sources from from now on.
  virtual void SetSourceFolder(const std::string& folder) = 0;
  // CreateDir: the folder with its parents.
  virtual void CreateFolder(const std::string& folder) = 0;
  // CreateFile (counter false) and IncUsageCount (counter true: the file's shared-DLL
  // counter goes up by one).
  virtual void CopyFileIn(const std::string& source, const std::string& dest, bool counter) = 0;
  // CreateRegKey: the key path under the root named rootName; line is the command line.
  virtual void CreateKey(const std::string& rootName, const std::string& path,
                         const std::string& line) = 0;
  // AddRegValue.
  virtual void WriteValue(const TScriptValue& value) = 0;
  // OpenFile: the text file's lines into text.
  virtual void LoadText(const std::string& fileName, TStringList& text) = 0;
  // SaveCloseFile after an edit: the edited lines into the file.
  virtual void SaveText(const std::string& fileName, const TStringList& text) = 0;
  // CreateService on the NT family.
  virtual void SetService(const TServiceBlock& block) = 0;
  // The record step took an uninstall entry.
  virtual void Record(const std::string& entry) = 0;
};

// Reads the value of the AddRegValue line that parser parsed last, at index: a hex list
// (rvBinary, rvExpandHex) goes on over the lines that continue it into buffer, and index
// moves onto the last of them, also past the rest of a list too long.
TScriptValue ReadScriptValue(TScriptParser& parser, const TScriptLines& lines, int32_t& index,
                             TScriptParser::THexBuffer& buffer);

// Reads the block of the CreateService line at index (block line n is lines[index + n]) as
// the executor reads it: lines 1 to 5 split at their first "=", untrimmed; line 6 parsed by
// parser, which then holds its command fields. A complete block moves index onto the block's
// last line (possibly beyond the script); a short one leaves index as it was.
TServiceBlock ReadServiceBlock(TScriptParser& parser, const TScriptLines& lines, int32_t& index);

// Walks the script from its first line to its last on the platform family platformId, with
// parser's folders, driving system: which lines are commands, the platform condition, the
// source folder, continued hex values, service blocks, the text file being edited, and the
// record step after every command with its entry. parser holds the last command's fields
// afterwards. An error that an operation raises ends the walk and goes to the caller.
void WalkScript(TScriptParser& parser, const TScriptLines& lines, int platformId,
                IScriptSystem& system);

// --- Paths of an installation ---
// A path that a successful installation makes or runs.
enum TPlannedKind : uint8_t {
  pkFolder,  // a folder CreateDir makes
  pkFile,    // a file copied, or a text file read or saved
  pkProgram  // a service's program line (the program, then perhaps its arguments)
};
struct TPlannedPath {
  TPlannedKind Kind;
  std::string Path;
};

// The paths of the script's lines for an installation with the folders of folders (setup,
// Windows, system and install folder) on the family platformId, in the order of the script:
// WalkScript with a system that records them. The walk stops at a line the executor fails on
// before making anything (a value too long, a service block cut short).
std::vector<TPlannedPath> PlannedScriptPaths(const TScriptParser& folders,
                                             const TScriptLines& lines, int platformId);
