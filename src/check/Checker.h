// The package checker: the checks of the two files and of what they name, the plan of a
// successful installation and the Uninst.log that Setup.exe writes after it. The script is
// walked by the executor's own rules (ScriptWalk.h, TScriptParser), without a system.
#pragma once

#include <string>
#include <vector>

#include "Diagnostics.h"
#include "Package.h"
#include "StringList.h"

struct TCheckOptions {
  std::string AppDir;        // install folder; empty: the package's DefaultDir
  int PlatformId = 2;        // 2 NT family, 1 Windows 9x family
  std::string WindowsDir = "C:\\Windows\\";
  std::string SystemDir = "C:\\Windows\\system32\\";
  std::string SetupDir;      // the folder Setup.exe runs from; empty: the package's own
  std::string ProgramsDir;   // the user's Programs folder; empty: unknown
  std::string DesktopDir;    // the user's Desktop folder; empty: unknown
  bool WantPlan = true;      // false: the plan's steps are not made
  bool WantLog = true;       // false: the uninstall entries are counted, not kept
};

struct TCheckResult {
  TDiagnostics Diagnostics;
  // Set when the package cannot be checked at all (no Resource folder): exit status 2.
  std::string Fatal;
  // The install folder used, with a trailing backslash; empty when none is known.
  std::string AppDir;
  // The steps of a successful installation, one line each.
  std::vector<std::string> Plan;
  // The uninstall entries in the order of creation; Uninst.log holds them newest first.
  TStringList UninstEntries;
  size_t UninstCount = 0;
  // False when shortcut entries were left out because a shell folder was not given.
  bool ShortcutsComplete = true;
};

TCheckResult CheckPackage(const TPackage& package, const TCheckOptions& options);
