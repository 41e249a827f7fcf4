// TInstallEngine: the state and the work of an installation: the script executor and its
// record, services, the action lists, shortcuts, the interface file's lists and the restart.
// It knows no window: it reports and asks through the IInstallUi it is given. The wizard form
// is an engine too, so the written names (FormInstaller.RunScript, FCmdKind, ShowStatus)
// read as before.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "InstallUi.h"
#include "ScriptParser.h"
#include "ScriptWalk.h"
#include "StringList.h"

class TRegistry;
class TIniFile;
struct TScriptRun;

// The fixed waits of the installation, in milliseconds. They are the product's timing; only
// tests change them, so that none sleeps through them.
struct TTimings {
  uint32_t StopWait = 2000;     // after a running service was asked to stop; its state is not polled
  uint32_t StartRetry = 100;    // between the attempts to start a service
  uint32_t ServiceRetry = 200;  // between the attempts to create or change a service
  // No wait at all.
  static TTimings None() { return TTimings{0, 0, 0}; }
};

// Shell folder that a shortcut goes into.
enum TShortcutFolder : uint8_t {
  sfProgramGroup = 0, // the user's program menu ("Programs")
  sfDesktop = 1       // the user's desktop ("Desktop")
};

class TInstallEngine : public TScriptParser {
public:
  // The engine reports and asks through ui, which must outlive it; the engine does not call
  // it while it is being made.
  explicit TInstallEngine(IInstallUi& ui);
  virtual ~TInstallEngine();
  TInstallEngine(const TInstallEngine&) = delete;
  TInstallEngine& operator=(const TInstallEngine&) = delete;

  IInstallUi& Ui() const { return FUi; }

  // --- Interface settings file ---
  // Fills list with the values of the numbered keys key, key2 ... key99 of the section, each
  // trimmed, up to the first missing or empty one. No FIni reads as an empty file.
  void ReadIniList(TStringList& list, const std::string& section, const std::string& key);
  // The proposed destination: the first non-empty text of the registry values named by the
  // section's CheckKey, CheckKey2 ... CheckKey99 entries ("ROOT\key\path:value"), else the
  // section's DefaultDir. A value of another type than text raises the registry's error.
  std::string FindDefaultDir(TIniFile& ini, const std::string& section);

  std::unique_ptr<TIniFile> FIni;  // Resource\interface.ini, open from FormCreate on

  // --- Action lists ---
  // Runs the list of numbered keys key, key2 ... of the section, stopping (stop) or starting
  // what each entry names. False when the user declined to stop a running service; a failed
  // entry raises. The status window is hidden and the cursor reset at the end, always.
  bool RunActionList(const std::string& section, const std::string& key, bool stop);
  // One entry: true done, false declined; a failure raises.
  bool RunAction(const std::string& entry, bool stop);

  // Asks Windows to restart the computer; nothing is reported either way.
  void RebootSystem();

  // --- Registry values ---
  // Writes FCmdName as REG_BINARY with exactly the bytes of the (possibly continued) list.
  void WriteBinaryValue(TRegistry& reg, const TStringList& lines, int32_t& lineIndex);

  // Writes FCmdName as REG_EXPAND_SZ. rvExpandText: FCmdValue unchanged, the index stays.
  // Otherwise (rvExpandHex): the bytes of the list, every byte converted on its own through
  // the ANSI code page; a byte 0 stays a NUL inside the text, and a byte that is no character
  // on its own (a lead byte of a double-byte code page) is kept as it is.
  void WriteExpandValue(TRegistry& reg, const TStringList& lines, int32_t& lineIndex);

  // --- Script executor ---
  // Carries out Resource\Setup.inf from its first line to its last. Returns true whenever
  // it returns; every failure raises an error carrying its message.
  bool RunScript();

  // --- Status ---
  // Puts a one-line progress text into the status report and shows it.
  void ShowStatus(const std::string& text);

  // --- Uninstall record ---
  // Writes FUninstList, newest entry first, to FAppDir + "Uninst.log", replacing it.
  void SaveUninstLog();

  // --- Services ---
  // Creates the service named by FCmdValue from the 11 lines after the CreateService line
  // at lineIndex (block line n is lines[lineIndex + n]), or reconfigures it when the service
  // manager already knows it. Returns true; raises Exception when every attempt fails, and
  // before any service call when one of the block lines 1 to 6 lies beyond the script.
  // Adds 11 to lineIndex, leaving it on the block's last line (beyond the script's end when
  // the script stops within the unread lines 7 to 11), and FCmdKind, FCmdName and FCmdValue
  // as the parse of block line 6 made them.
  bool CreateServiceCmd(TStringList& lines, int32_t& lineIndex);
  // Splits one block line at its first "=" into FCmdName and FCmdValue and returns the
  // number that FCmdValue gives for the group: an integer of 1 or more, else a name of the
  // group, else 0.
  int32_t ServiceConstant(const std::string& line, TServiceGroup group);
  // Every fixed wait of the installation; tests shorten them.
  TTimings FTimings;

  // --- Shortcuts ---
  // Makes the shell link folderKind's base folder (+ subFolder) + fileName pointing at
  // target, whose "(ApplicationDir)" in any case becomes FAppDir; its working directory is
  // the target's folder part. Does nothing for an empty target. The base folder comes from
  // HKCU's Shell Folders key ("\" when unknown); a missing subFolder is created with its
  // parents. Appends "CreateFolder_PM=" folder (only with a subFolder) and "CreateFile_PM="
  // path to FUninstList whether or not the folder and file came into being. Raises the
  // platform's error when the link object or one of its interfaces is not available.
  void CreateShortcut(const std::string& target, const std::string& fileName,
                      TShortcutFolder folderKind, const std::string& subFolder);

  // Platform family of the running system (1 Windows 9x, 2 NT, 0 unknown), read when the
  // object is made.
  int FPlatformId;

  // --- Executor state ---
  std::string FSourceDir;    // source folder of file copies, with a trailing backslash
  TStringList FUninstList;   // uninstall entries in the order of creation

private:
  void ExecuteCommand(TScriptRun& run, const std::string& line);
  void CopyScriptFile(TScriptRun& run);
  void AddRegValue(TScriptRun& run);
  IInstallUi& FUi;
};
