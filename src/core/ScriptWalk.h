// The rules by which the executor walks Setup.inf, shared by Setup.exe's executor and the
// package checker's plan, so that the predicted Uninst.log follows the real one: which lines
// are commands, which commands the platform lets run, where a copy takes its source, which
// commands are recorded and with which entry, and how service blocks are read.
#pragma once

#include <cstdint>
#include <string>

#include "ScriptParser.h"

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

// Group of names that a line of a service block is read against.
enum TServiceGroup : uint8_t {
  sgAccess = 0,      // desired access (block line 2)
  sgServiceType = 1, // service type (block line 3)
  sgStartType = 2,   // start type (block line 4)
  sgErrorControl = 3 // error control (block line 5)
};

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
