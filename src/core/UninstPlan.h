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

#include <utility>

#include "InstallRecord.h"
#include "PathNames.h"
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
  // ukRegValue: a key name may hold ")" itself, so "(A)B)name" may be key "A)B"; the other
  // readings (key path, value name) of the same root, the reading at the first ")" being the
  // step's own.
  std::vector<std::pair<std::string, std::string>> OtherSplits;
};

// The folders that no step may name itself: the Windows and system folders, Program Files
// (and its 32-bit twin), the profiles folder and each user profile. Compared without regard to
// the case of ASCII letters, with or without a trailing backslash.
struct TProtectedFolders {
  std::vector<std::string> Folders;
};

// Why the path may not be touched, "" when it may. Checks, in this order: a complete path
// ("X:\..." or "\\server\share\..."), wildcards and characters no file name holds
// ("*", "?", "<", ">", "|", '"', a ":" other than the drive's), ".." or "." components, a
// drive root, a protected folder itself. A network or device path ("\\server\share\...",
// "\\?\...", "\\.\...") is refused too: the uninstaller works on local drives only.
std::string PathRefusal(const std::string& path, const TProtectedFolders& folders);


// One log line turned into its step; a blank line is ukUnknown with an empty Reason.
TUninstStep ParseUninstLine(const std::string& line, const TProtectedFolders& folders);

// Every non-blank line of the log, in the log's order (newest first), as steps.
std::vector<TUninstStep> ReadUninstSteps(const TStringList& log, const TProtectedFolders& folders);

// Uninst.log's bytes as its lines, checked to be text of the form the installer writes (code
// page 936). "" when they are; otherwise why not, naming the line: a byte-order mark of
// another encoding, a NUL byte, a control character or a byte that is no character of the code
// page. A UTF-8 byte-order mark at the start is passed over.
std::string ReadUninstLogText(const std::string& bytes, TStringList& lines);

// "" when at least one step is an entry the installer writes; otherwise why the log is no
// uninstall record, naming its first line.
std::string UnrecognisedLogRefusal(const std::vector<TUninstStep>& steps);

// The program file of a service's binary path in its normal form, for comparing with a folder:
// ServiceProgramPath without "\??\" or "\\?\" before it, "/" read as "\", "." and ".."
// components resolved (never above the drive).
std::string ServiceProgramFile(const std::string& binaryPath);

// The registry guards, by the key a root and path reach: HKEY_CLASSES_ROOT shows the classes
// trees of the machine and of the user, HKEY_USERS\<user> is that user's tree, and the same
// protected subtrees hold in the machine's tree and in every user's. Why the key may not be
// removed ("" when it may): it is, or lies above, a key of the system, or is one of a tree's
// first two levels.
std::string KeyRefusal(const std::string& rootName, const std::string& keyPath);
// Why a value of the key may not be deleted or restored ("" when it may): the key lies in the
// system's own configuration (services, the logon, policies, the current control set).
std::string ValueRefusal(const std::string& rootName, const std::string& keyPath);
// The path within a tree that a root and key path reach ("Software\Classes\..." for
// HKEY_CLASSES_ROOT); "" for a user's root itself.
std::string KeyInTree(const std::string& rootName, const std::string& keyPath);

// The program of a service's binary path: the quoted part when it starts with a double quote,
// otherwise the text up to and including the first ".exe" (any case) that a blank, a tab or
// the end follows, otherwise the whole trimmed text.
std::string ServiceProgramPath(const std::string& binaryPath);

// --- The plan as a whole: the log checked against its install record ---

enum TPlanOutcome {
  poReady,     // the steps are the log's
  poMismatch,  // the log is not the one the record guards (edited, cut, replaced)
  poDamaged,   // the record guards it, but it is no text of the installer's (Reason names the line)
  poEmpty      // no entry at all
};

struct TUninstPlan {
  TPlanOutcome Outcome = poEmpty;
  std::string Reason;              // poDamaged: why, naming the line
  std::vector<TUninstStep> Steps;  // poReady only; value entries read as the record says
};

// The log's bytes read into steps when, and only when, their digest and size are the
// record's and they are whole text; nothing is planned otherwise.
TUninstPlan PlanUninstall(const std::string& logBytes, const TInstallRecord& record,
                          const TProtectedFolders& folders);

// The value entry's reading that the record names (the key and value the installation
// wrote); false when it names none, the step then as read.
bool ReadValueAsRecorded(TUninstStep& step, const TInstallRecord& record);

// The folders the record names that the rules let the uninstaller remove (when empty), and
// the keys likewise, each "ROOT\path".
std::vector<std::string> RecordedFoldersToRemove(const TInstallRecord& record,
                                                 const TProtectedFolders& folders);
std::vector<std::string> RecordedKeysToRemove(const TInstallRecord& record);
