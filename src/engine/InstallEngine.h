// TInstallEngine: the state and the work of an installation: the script executor and its
// record, services, the action lists, shortcuts, the interface file's lists and the restart.
// It knows no window: it reports and asks through the IInstallUi it is given. The wizard form
// holds one and forwards the names it is known by (RunScript, ParseScriptLine, ShowStatus).
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "InstallRecord.h"
#include "InstallUi.h"
#include "InterfaceSchema.h"
#include "PackedLines.h"
#include "ScriptParser.h"
#include "ScriptWalk.h"
#include "StringList.h"
#include "SysText.h"

class TRegistry;
class TIniFile;

// The fixed waits of the installation, in milliseconds. They are the product's timing; only
// tests change them, so that none sleeps through them.
struct TTimings {
  uint32_t StopWait = 2000;     // after a running service was asked to stop; its state is not polled
  uint32_t StartRetry = 100;    // between the attempts to start a service
  uint32_t ServiceRetry = 200;  // between the attempts to create or change a service
  // No wait at all.
  static TTimings None() { return TTimings{0, 0, 0}; }
};

// The shortcuts that the user chose to have made.
struct TShortcutChoice {
  bool ProgramGroup = false;  // the one of [Step2] ProGroupShutCut, in the program menu
  bool Desktop = false;       // the one of [Step2] DesktopShutCut, on the desktop
};

// Shell folder that a shortcut goes into.
enum TShortcutFolder : uint8_t {
  sfProgramGroup = 0, // the user's program menu ("Programs")
  sfDesktop = 1       // the user's desktop ("Desktop")
};

// The base folder of a shortcut as a text of the program, from the user's shell folder and the
// all-users folder of the same kind, both as the system gives them (UTF-16): the user's folder
// when code page 936 holds it or its short name; else the all-users folder, likewise; else the
// user's folder with "?" for what 936 lacks (a path that names no file).
std::string ShortcutBaseFolder(const TWideText& userFolder, const TWideText& commonFolder);

class TInstallEngine {
public:
  // The engine reports and asks through ui, which must outlive it; the engine does not call
  // it while it is being made.
  explicit TInstallEngine(IInstallUi& ui);
  virtual ~TInstallEngine();
  TInstallEngine(const TInstallEngine&) = delete;
  TInstallEngine& operator=(const TInstallEngine&) = delete;

  IInstallUi& Ui() const { return FUi; }

  // --- The script's parser ---
  // The parser of the script's lines, with the folders its placeholders stand for and the
  // command parsed last. Its folders and command fields are the engine's too, under their
  // own names (below), and its calls are forwarded.
  TScriptParser& Parser() { return FParser; }
  const TScriptParser& Parser() const { return FParser; }
  void ParseScriptLine(const std::string& line) { FParser.ParseScriptLine(line); }
  TScriptCommand ParseCommand(const std::string& line) const { return FParser.ParseCommand(line); }
  void Take(TScriptCommand command) { FParser.Take(std::move(command)); }
  using THexBuffer = TScriptParser::THexBuffer;
  static constexpr size_t kHexBufferSize = TScriptParser::kHexBufferSize;
  size_t ParseHexList(std::string& text, uint8_t* dest, size_t room) {
    return FParser.ParseHexList(text, dest, room);
  }
  size_t ReadHexValue(const TScriptLines& lines, int32_t& lineIndex,
                      THexBuffer& buffer) {
    return FParser.ReadHexValue(lines, lineIndex, buffer);
  }
  void MakeUninstEntry(const std::string& value, std::string& entry) {
    FParser.MakeUninstEntry(value, entry);
  }

  // --- Install folder ---
  // The folder the installation goes into, as its owner hands it over: FAppDir becomes the
  // folder with one trailing backslash (trimmed), FAppDirBare the same without it. Every
  // later step (the stop list's programs, the script, shortcuts, Uninst.log) works in it.
  void SetAppDir(const std::string& folder);
  // The installation proper into folder: the folder handed over, then with the hourglass
  // and the status window shown: the install record afresh, the folder made when it is
  // missing (its parents that this creates go into the record; the folder itself is the
  // uninstaller's own to remove), and RunScript. The status window is hidden and the cursor
  // reset also when the script fails.
  void Install(const std::string& folder);

  // --- Interface settings file ---
  // Fills list with the values of the numbered keys key, key2 ... key99 of the family, each
  // trimmed, up to the first missing or empty one. No FIni reads as an empty file.
  void ReadIniList(TStringList& list, const TInterfaceFamily& family);
  // The proposed destination: the first non-empty text of the registry values named by the
  // CheckKey, CheckKey2 ... CheckKey99 entries ("ROOT\key\path:value"), else DefaultDir. A
  // value of another type than text raises the registry's error.
  std::string FindDefaultDir(TIniFile& ini);

  std::unique_ptr<TIniFile> FIni;  // Resource\interface.ini, open from FormCreate on

  // --- Action lists ---
  // Runs the action list of numbered keys key, key2 ..., stopping (stop) or starting what
  // each entry names. False when the user declined to stop a running service; a failed
  // entry raises. The status window is hidden and the cursor reset at the end, always.
  bool RunActionList(const TInterfaceFamily& list, bool stop);
  // One entry: true done, false declined; a failure raises.
  bool RunAction(const std::string& entry, bool stop);

  // Asks Windows to restart the computer; nothing is reported either way.
  void RebootSystem();

  // --- Registry values ---
  // Writes the value of an AddRegValue line under reg's open key: rvString as REG_SZ, rvDword
  // (hex digits) as REG_DWORD, rvBinary as REG_BINARY with exactly the bytes of the list,
  // rvExpandText unchanged and rvExpandHex as REG_EXPAND_SZ. rvExpandHex: the bytes of the list
  // as a text of code page 936, every byte converted on its own (on the 9x family through the
  // system's code page); a byte 0 stays a NUL inside the text, and a byte that is no character
  // on its own (a lead byte) is kept as it is, so two bytes of one character make that
  // character. A list too long raises ERegistryException "Failed to set data for '<name>'"
  // before anything is written, as a failed write raises the registry's error.
  void WriteScriptValue(TRegistry& reg, const TScriptValue& value);

  // --- Script executor ---
  // Carries out Resource\Setup.inf from its first line to its last: the core's walk
  // (WalkScript) drives this engine's operations on the system. Returns true whenever it
  // returns; every failure raises an error carrying its message.
  bool RunScript();

  // --- Status ---
  // Puts a one-line progress text into the status report and shows it.
  void ShowStatus(const std::string& text);

  // --- Uninstall record ---
  // Writes FUninstList, newest entry first, to FAppDir + "Uninst.log", replacing it; then,
  // with the log saved, the install record of FAppDir (InstallRecordStore.h): FRecord with
  // the log's digest and size, merged with the record an earlier installation into the same
  // folder left. Raises when either cannot be written.
  void SaveUninstLog();
  // Creates a folder with its parents (ForceDirectories), noting in FRecord every folder it
  // created on the way, the folder itself too unless the log names it (logged). The result is
  // ForceDirectories'.
  bool MakeFolders(const std::string& dir, bool logged);
  // What the installation did that Uninst.log does not say: the folders and keys it created
  // on the way, and each registry value it wrote with the data it held before.
  TInstallRecord FRecord;

  // --- Services ---
  // Creates the service of a CreateService block, or reconfigures it when the service
  // manager already knows it. Raises Exception when every attempt fails, and "List index out
  // of bounds (<n>)" before any service call when the block is cut short.
  void SetUpService(const TServiceBlock& block);
  // The block of the CreateService line at lineIndex, read by ReadServiceBlock (which leaves
  // lineIndex on the block's last line, and FCmdKind, FCmdName and FCmdValue as the parse of
  // block line 6 made them) and carried out by SetUpService. Returns true.
  bool CreateServiceCmd(const TScriptLines& lines, int32_t& lineIndex);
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
  // HKCU's Shell Folders key ("\" when unknown; ShortcutBaseFolder when code page 936 cannot
  // hold it); a missing subFolder is created with its parents. Appends "CreateFolder_PM=" folder (only with a subFolder) and "CreateFile_PM="
  // path to FUninstList whether or not the folder and file came into being. Raises the
  // platform's error when the link object or one of its interfaces is not available.
  void CreateShortcut(const std::string& target, const std::string& fileName,
                      TShortcutFolder folderKind, const std::string& subFolder);
  // The shortcuts chosen, from the interface file's keys: the program group's
  // (ProGroupShutCut, ProGroupShutCutName, in ProGroupDir), then the desktop's
  // (DesktopShutCut, DesktopShutCutName). No FIni reads as an empty file.
  void CreateShortcuts(const TShortcutChoice& choice);

  // Platform family of the running system (1 Windows 9x, 2 NT, 0 unknown), read when the
  // object is made.
  int FPlatformId;

  // --- Executor state ---
  std::string FSourceDir;    // source folder of file copies, with a trailing backslash
  TPackedStringList FUninstList;  // uninstall entries in the order of creation

private:
  IInstallUi& FUi;
  TScriptParser FParser;

public:
  // The parser's folders (every one but FAppDirBare ends with a backslash), its platform
  // condition and the command parsed last, by the names the engine is known by.
  std::string& FSetupDir = FParser.FSetupDir;
  std::string& FWindowsDir = FParser.FWindowsDir;
  std::string& FSystemDir = FParser.FSystemDir;
  std::string& FAppDir = FParser.FAppDir;
  std::string& FAppDirBare = FParser.FAppDirBare;
  int32_t& FPlatform = FParser.FPlatform;
  TCommandKind& FCmdKind = FParser.FCmdKind;
  std::string& FCmdName = FParser.FCmdName;
  std::string& FCmdValue = FParser.FCmdValue;
  TRegValueType& FValueType = FParser.FValueType;
  std::string& FRegKeySpec = FParser.FRegKeySpec;
  std::string& FRegRootName = FParser.FRegRootName;
  std::string& FRegKeyPath = FParser.FRegKeyPath;
  std::string& FTextFileName = FParser.FTextFileName;
};
