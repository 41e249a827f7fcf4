// The uninstaller's reading of Uninst.log: each line turned into one step (what to undo and
// where), and the safety rules that refuse a step before anything is touched. Portable: the
// folders that must never be removed are handed in, so the rules are tested without a system.
//
// The log is a file that anybody with access to the install folder could edit, so a step is
// refused (reported and skipped) when it names a drive root, a protected folder itself (the
// Windows folder, the system folder, Program Files, a user profile root), a path that is not
// complete, or a path holding ".." components, wildcards or characters no file name has.
#pragma once

#include <string>
#include <vector>

#include "StringList.h"

enum TUninstKind {
  ukFile,        // CreateFile, CreateFile_PM: delete the file
  ukUsageCount,  // IncUsageCount: lower the shared-DLL counter, delete the file at 0
  ukFolder,      // CreateDir, CreateFolder_PM: remove the folder when it is empty
  ukRegKey,      // CreateRegKey: delete the key when it holds nothing
  ukRegValue,    // AddRegValue=(key)name: delete the value
  ukSkipped,     // AddRegValue=()name: a value of the root itself, left alone
  ukUnknown,     // no entry the installer writes
  ukRefused      // names something the safety rules protect
};

struct TUninstStep {
  TUninstKind Kind = ukUnknown;
  std::string Line;     // the log line as read
  std::string Keyword;  // before the first "="
  // ukFile, ukUsageCount, ukFolder: the path to work on, with "/" read as "\", doubled
  // backslashes folded (not the two that begin a network path) and no trailing backslash.
  std::string Path;
  // ukUsageCount: the counter's value name, exactly the logged text.
  std::string CounterName;
  // ukRegKey, ukRegValue: one of the five root names, the key path with doubled backslashes
  // folded and no backslash at either end, and the value name ("" is the default value).
  std::string RootName;
  std::string KeyPath;
  std::string ValueName;
  // ukRefused, ukUnknown, ukSkipped: why, for the summary.
  std::string Reason;
};

// The folders that no step may name itself: the Windows and system folders, Program Files
// (and its 32-bit twin), the profiles folder and each user profile. Compared without regard to
// the case of ASCII letters, with or without a trailing backslash.
struct TProtectedFolders {
  std::vector<std::string> Folders;
};

// The path as the steps use it: "/" read as "\", doubled backslashes folded except the two
// that begin a network path, no trailing backslash (but for a drive root, "C:\").
std::string NormalizeUninstPath(const std::string& path);

// Why the path may not be touched, "" when it may. Checks, in this order: a complete path
// ("X:\..." or "\\server\share\..."), wildcards and characters no file name holds
// ("*", "?", "<", ">", "|", '"', a ":" other than the drive's), ".." or "." components, a
// drive root or network share root, a protected folder itself.
std::string PathRefusal(const std::string& path, const TProtectedFolders& folders);

// True when a and b are the same text but for the case of ASCII letters (double-byte
// characters compare byte for byte).
bool SameFileName(const std::string& a, const std::string& b);

// True when path lies inside folder (at any depth, not the folder itself); both normalised.
bool PathInFolder(const std::string& path, const std::string& folder);

// One log line turned into its step; a blank line is ukUnknown with an empty Reason.
TUninstStep ParseUninstLine(const std::string& line, const TProtectedFolders& folders);

// Every non-blank line of the log, in the log's order (newest first), as steps.
std::vector<TUninstStep> ReadUninstSteps(const TStringList& log, const TProtectedFolders& folders);

// The program of a service's binary path: the quoted part when it starts with a double quote,
// otherwise the text up to and including the first ".exe" (any case) that a blank, a tab or
// the end follows, otherwise the whole trimmed text.
std::string ServiceProgramPath(const std::string& binaryPath);
