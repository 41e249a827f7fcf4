/*
 * Checks a package and builds a plan of what its installation would do, without carrying any of it
 * out. CheckPackage reads the interface file first, because its default folder stands in when the
 * options give no install folder, then walks the script. One TCheckResult is passed to both models
 * and gathers the diagnostics, plan and uninstall entries. The shortcut and service checks come
 * after the walk because they need the files and services it collected. A script that depends on
 * the platform is walked a second time for the other family, and the diagnostics are sorted last.
 */
#include "Checker.h"

#include <algorithm>
#include <cstdint>
#include <set>
#include <tuple>

#include "CheckHelpers.h"
#include "Encoding.h"
#include "InterfaceKeys.h"
#include "InterfaceModel.h"
#include "ProfileText.h"
#include "ScriptModel.h"
#include "ScriptWalk.h"
#include "Text.h"

using namespace checker;

namespace {

// One entry of an action list as the install press runs it on the platform.
std::string ActionStep(const std::string& entry, bool stop, int platformId, const std::string& appDir) {
  static const std::string k98 = kWindows98Tag, k2000 = kWindows2000Tag;
  std::string program;
  // An entry without a leading '<' runs on both families. An empty entry also lands here, since
  // entry[0] of an empty string is the zero character.
  if (entry[0] != '<') {
    program = entry;
  } else if (entry.compare(0, k98.size(), k98) == 0) {
    // Platform 2 is the NT family; every other value counts as Windows 9x, here and in the branch
    // below.
    if (platformId == 2) return "skip " + Quote(entry) + " (Windows 9x family only)";
    program = entry.substr(k98.size());
  } else if (entry.compare(0, k2000.size(), k2000) == 0) {
    if (platformId != 2) return "skip " + Quote(entry) + " (NT family only)";
    // Entries with this tag name a service, not a program, so they return here and the install
    // folder placeholder is not replaced in them.
    const std::string name = entry.substr(k2000.size());
    return stop ? "stop service " + Quote(name) + " when it runs (the user is asked)"
                : "start service " + Quote(name);
  } else {
    return "skip " + Quote(entry) + " (no platform tag)";
  }
  // With appDir "C:\App\", the entry "(ApplicationDir)Run.exe" becomes "C:\App\Run.exe"; the
  // folder brings its own backslash.
  program = ReplaceAll(program, "(ApplicationDir)", appDir);
  return stop ? "close the window captioned " + Quote(program) : "open " + program;
}


// The script walked again for the other platform family, whose registry and text-file
// commands, services and multi-line readers differ: what only that walk finds is added,
// marked with the family.
void CheckOtherFamily(const TPackage& package, const TCheckOptions& options,
                      TScriptModel& first, const TScriptLines& lines, TCheckResult& result) {
  TCheckOptions otherOptions = options;
  // 2 becomes 1, and anything else becomes 2.
  otherOptions.PlatformId = options.PlatformId == 2 ? 1 : 2;
  otherOptions.WantPlan = false;
  otherOptions.WantLog = false;
  // The second walk writes into a result of its own. Only its new diagnostics and its installed
  // files are taken over, so its uninstall count cannot be added to the first walk's.
  TCheckResult other;
  TScriptModel model(package, otherOptions, other);
  // The folders are copied from the first model, so a message that quotes a path reads the same in
  // both walks and is recognised as known below.
  model.FSetupDir = first.FSetupDir;
  model.FWindowsDir = first.FWindowsDir;
  model.FSystemDir = first.FSystemDir;
  model.FAppDir = first.FAppDir;
  model.FAppDirBare = first.FAppDirBare;
  model.Walk(lines);

  // The key leaves out the column: a finding with the same line, check and message is the same one
  // even if its column differs.
  std::set<std::tuple<int, std::string, std::string>> known;
  for (const TDiagnostic& d : result.Diagnostics.Items()) {
    if (d.File == kScriptName) known.insert({d.Line, d.Check, d.Message});
  }
  const char* family = otherOptions.PlatformId == 1 ? "Windows 9x" : "NT";
  for (const TDiagnostic& d : other.Diagnostics.Items()) {
    if (known.count({d.Line, d.Check, d.Message})) continue;
    result.Diagnostics.Add(d.File, d.Line, d.Column, d.Check,
                           d.Message + " (on the " + family + " family)");
  }
  // The union lets a shortcut's target count as installed when only one of the families installs
  // it.
  first.InstalledFiles.insert(model.InstalledFiles.begin(), model.InstalledFiles.end());
}


// One of the two files that could not be read: unreadable, or missing with what that means.
void ReportUnread(const TPackage& package, const char* name, const char* missingCheck,
                  const char* missingMeans, TCheckResult& result) {
  if (package.FileExists(name)) {
    result.Diagnostics.Add(name, 0, 0, "package-file", "the file cannot be read");
  } else {
    result.Diagnostics.Add(name, 0, 0, missingCheck,
                           std::string("the file is missing: ") + missingMeans);
  }
}

// The folders the placeholders stand for.
void SetFolders(TScriptModel& script, const TPackage& package, const TCheckOptions& options,
                const std::string& appDir) {
  script.FSetupDir = AddBackslash(options.SetupDir.empty() ? package.WindowsFolder() : options.SetupDir);
  if (script.FSetupDir == "\\") script.FSetupDir = "C:\\Setup\\";
  script.FWindowsDir = AddBackslash(options.WindowsDir);
  script.FSystemDir = AddBackslash(options.SystemDir);
  // An empty folder leaves both fields as the model set them up; the plan then shows "(no install
  // folder)".
  if (!appDir.empty()) {
    script.FAppDir = AddBackslash(appDir);
    script.FAppDirBare = RemoveBackslash(script.FAppDir);
  }
}

}  // namespace

TCheckResult CheckPackage(const TPackage& package, const TCheckOptions& options) {
  TCheckResult result;
  // Without the Resource folder nothing else is examined: the result holds only the fatal text.
  if (!package.HasResourceFolder()) {
    result.Fatal = "no folder Resource in " + package.Folder();
    return result;
  }

  std::string iniBytes, scriptBytes;
  const bool hasIni = package.ReadPackageFile(kInterfaceName, iniBytes);
  const bool hasScript = package.ReadPackageFile(kScriptName, scriptBytes);
  if (!hasIni) {
    ReportUnread(package, kInterfaceName, "no-interface", "every value reads as empty", result);
  } else {
    CheckEncoding(kInterfaceName, iniBytes, true, result.Diagnostics);
  }

  TInterfaceModel ini(package, iniBytes, result);
  ini.CheckStructure();
  ini.CheckValues();

  TScriptModel script(package, options, result);
  // The folders must be set before the walk. A folder given in the options wins over the interface
  // file's default, which is trimmed first.
  SetFolders(script, package, options,
             options.AppDir.empty() ? Trim(ini.Read(IniKey::DefaultDir)) : options.AppDir);
  result.AppDir = script.FAppDir;

  const std::string appShown = script.FAppDir.empty() ? "(no install folder)" : script.FAppDir;
  for (const std::string& entry : ReadKeyFamily(ini.Profile(), IniKey::StopService).Lines)
    result.Plan.push_back("[Prepare] " + ActionStep(entry, true, options.PlatformId, script.FAppDir));
  result.Plan.push_back("create the install folder " + appShown + " (asks first when it exists)");

  // This stays true when the script is missing, so the shortcut and service checks still run,
  // against whatever the unwalked model holds.
  bool scriptUsable = true;
  if (!hasScript) {
    ReportUnread(package, kScriptName, "no-script", "the installation copies nothing", result);
  } else {
    CheckEncoding(kScriptName, scriptBytes, false, result.Diagnostics);
    // A UTF-16 script has no line that Setup.exe can read: it is not walked, and what the
    // other checks would say of its missing files and services would only repeat that.
    scriptUsable = scriptBytes.compare(0, 2, "\xFF\xFE") != 0 && scriptBytes.compare(0, 2, "\xFE\xFF") != 0;
    if (scriptUsable) {
      // The bytes are moved into the lines, so the encoding checks above have to come first.
      const TScriptLines lines(std::move(scriptBytes));
      script.Walk(lines);
      // The walk itself sets PlatformDependent, so it can be tested only afterwards.
      if (script.PlatformDependent) CheckOtherFamily(package, options, script, lines, result);
    }
  }

  for (const std::string& entry : ReadKeyFamily(ini.Profile(), IniKey::StartService).Lines)
    result.Plan.push_back("[Step3] " + ActionStep(entry, false, options.PlatformId, script.FAppDir));

  if (scriptUsable) {
    ini.CheckShortcut(IniKey::ProGroupShutCut, IniKey::ProGroupShutCutName, script.FAppDir,
                      script.InstalledFiles);
    ini.CheckShortcut(IniKey::DesktopShutCut, IniKey::DesktopShutCutName, script.FAppDir,
                      script.InstalledFiles);
    ini.CheckServices(script.ServiceNames);
  }

  // The shortcuts, each when its target is set (the wizard checks its box then).
  struct {
    TInterfaceKey target;
    TInterfaceKey name;
    const TInterfaceKey* sub;
    // Refers to a string in the caller's options, which outlive this table.
    const std::string& folder;
    const char* what;
  } shortcuts[] = {{IniKey::ProGroupShutCut, IniKey::ProGroupShutCutName, &IniKey::ProGroupDir,
                    options.ProgramsDir, "Programs"},
                   {IniKey::DesktopShutCut, IniKey::DesktopShutCutName, nullptr, options.DesktopDir,
                    "Desktop"}};
  for (const auto& s : shortcuts) {
    const std::string target = ini.Read(s.target);
    if (target.empty()) continue;
    const std::string sub = s.sub ? ini.Read(*s.sub) : std::string();
    const std::string base = s.folder.empty() ? "<" + std::string(s.what) + ">" : s.folder;
    const TShortcutPlace place = PlaceShortcut(base, sub, ini.Read(s.name));
    result.Plan.push_back("shortcut " + place.Path + " to " + ShortcutTarget(target, script.FAppDir) +
                          ", working folder " + ExtractFilePath(ShortcutTarget(target, script.FAppDir)));
    if (s.folder.empty()) {
      result.ShortcutsComplete = false;
    } else {
      for (const std::string& entry : place.Entries.Lines) {
        // Counted even when no log is wanted, because the plan line below shows the number.
        ++result.UninstCount;
        if (options.WantLog) result.UninstEntries.Add(entry);
      }
    }
  }
  result.Plan.push_back("write " + appShown + "Uninst.log (" +
                        std::to_string(result.UninstCount) + " entries)");
  for (const std::string& entry : ReadKeyFamily(ini.Profile(), IniKey::Execute).Lines)
    result.Plan.push_back("[Finally] " + ActionStep(entry, false, options.PlatformId, script.FAppDir));
  // The comparison is exact: "true" or "1" adds no restart step.
  if (ini.Read(IniKey::Reboot) == "True") result.Plan.push_back("offer to restart the computer");

  // In the order of the files: interface.ini, the files it names, the script; then by place.
  auto rank = [](const TDiagnostic& d) {
    return d.File == kInterfaceName ? 0 : d.File == kScriptName ? 2 : 1;
  };
  result.Diagnostics.SortBy([&](const TDiagnostic& a, const TDiagnostic& b) {
    if (rank(a) != rank(b)) return rank(a) < rank(b);
    if (a.File != b.File) return false;
    if (a.Line != b.Line) return a.Line < b.Line;
    return a.Column < b.Column;
  });
  return result;
}
