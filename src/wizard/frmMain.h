// frmMain: TFormInstaller, the wizard's main form and at the same time the holder of the
// install engine's state. The engine's members are spread over the files of src/script and
// the other subsystem folders; this header declares the whole class.
//
// The engine works without any window: a test constructs the class, sets the folder fields
// and calls ParseScriptLine and the rest directly, then reads the fields. The window and its
// controls exist only after CreateForm; until then every control pointer is null.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <memory>
#include <string>

#include "Application.h"
#include "Form.h"
#include "StringList.h"

class TRegistry;
class TIniFile;
class TFormStatus;
class TPanel;
class TLabel;
class TMemo;
class TEdit;
class TButton;
class TCheckBox;
struct TScriptRun;

// Kind of a script command line (the keyword before its first "=").
enum TCommandKind : uint8_t {
  ckNone = 0,
  ckSourceDir = 1,
  ckCreateDir = 2,
  ckCreateFile = 3,
  ckIncUsageCount = 4,
  ckPlatform = 5,
  ckCreateRegKey = 6,
  ckAddRegValue = 7,
  ckCreateService = 8,
  ckOpenFile = 9,
  ckFileAppend = 10,
  ckCheckAppend = 11,
  ckSaveCloseFile = 12,
};

// Type of an AddRegValue value, from the prefix of its value text.
enum TRegValueType : uint8_t {
  rvNone = 0,      // no AddRegValue parsed yet
  rvString = 1,    // no prefix
  rvExpandHex = 2, // "hex(2):" list of bytes
  rvDword = 3,     // "dword:" hex digits
  rvBinary = 4,    // "hex:" list of bytes
  rvExpandText = 5 // "myhex(2):" plain text
};

// Group of names that a line of a service block is read against.
enum TServiceGroup : uint8_t {
  sgAccess = 0,      // desired access (block line 2)
  sgServiceType = 1, // service type (block line 3)
  sgStartType = 2,   // start type (block line 4)
  sgErrorControl = 3 // error control (block line 5)
};

// Shell folder that a shortcut goes into.
enum TShortcutFolder : uint8_t {
  sfProgramGroup = 0, // the user's program menu ("Programs")
  sfDesktop = 1       // the user's desktop ("Desktop")
};

class TFormInstaller : public TForm {
public:
  TFormInstaller();
  ~TFormInstaller() override;
  TFormInstaller(const TFormInstaller&) = delete;
  TFormInstaller& operator=(const TFormInstaller&) = delete;

  // --- The wizard form ---
  // Creates the window (hidden) with every control, then runs FormCreate, which fills the
  // license page. exeName is the running program's file name; the package is the folder
  // that holds it. An error of FormCreate goes to the application's handler.
  void CreateForm(const std::string& exeName = Application::ExeName());

  // Start-up: folders, the status window FormStatus (owned by this form), the interface
  // file FIni, the restart switch, the caption, AppException as the application's error
  // handler; then a press of ButtonNext from code.
  void FormCreate();
  // Frees FIni, then FormStatus, then the entries of FUninstList.
  void FormDestroy();
  // The page counter's press: 1 fills the license page, 2 shows the destination page.
  void ButtonNextClick();
  // Closes the form, which ends the program.
  void ButtonCancelClick();
  // Opens the directory chooser on the destination edit's text and takes its choice.
  void ButtonSetDirClick();
  // The application-wide error handler: hides the status window, beeps, shows the message.
  void AppException(const std::exception& error);
  // The destination as the user left it in EditDestPath; refreshes FAppDir (trimmed, one
  // trailing backslash) and FAppDirBare (without it). Without a window the text is FAppDir.
  std::string GetAppDir();
  // Puts the directory, trimmed, into EditDestPath.
  void SetAppDir(const std::string& dir);

  // --- Interface settings file ---
  // Fills list with the values of the numbered keys key, key2 ... key99 of the section, each
  // trimmed, up to the first missing or empty one. No FIni reads as an empty file.
  void ReadIniList(TStringList& list, const std::string& section, const std::string& key);
  // The proposed destination: the first non-empty text of the registry values named by the
  // section's CheckKey, CheckKey2 ... CheckKey99 entries ("ROOT\key\path:value"), else the
  // section's DefaultDir. A value of another type than text raises the registry's error.
  std::string FindDefaultDir(TIniFile& ini, const std::string& section);

  std::unique_ptr<TIniFile> FIni;  // Resource\interface.ini, open from FormCreate on
  uint8_t FPage = 0;                // page counter of ButtonNextClick
  bool FRebootAsk = false;          // [Finally] Reboot is exactly "True"

  // The controls, as the layout gives them (null without a window).
  std::unique_ptr<TPanel> Panel3;
  std::unique_ptr<TLabel> LabelWelcome;
  std::unique_ptr<TLabel> LabelSource;
  std::unique_ptr<TPanel> Panel1;
  std::unique_ptr<TLabel> LabelLicense;
  std::unique_ptr<TMemo> MemoLicense;
  std::unique_ptr<TLabel> LabelAgreement;
  std::unique_ptr<TPanel> Panel2;
  std::unique_ptr<TLabel> LabelTip;
  std::unique_ptr<TMemo> MemoTips;
  std::unique_ptr<TLabel> LabelDefaultDir;
  std::unique_ptr<TEdit> EditDestPath;
  std::unique_ptr<TButton> ButtonSetDir;
  std::unique_ptr<TCheckBox> chkProGroup;
  std::unique_ptr<TCheckBox> chkDesktop;
  std::unique_ptr<TButton> ButtonNext;
  std::unique_ptr<TButton> ButtonCancel;

  // --- Install and finish presses ---
  // Asks before installing into an existing folder and runs the [Prepare] stop list; false
  // when the user declined either.
  bool PrepareInstall();
  // Hourglass, the destination folder, the status window and RunScript; the window is hidden
  // and the cursor reset also when the script fails.
  void Install();
  // Asks Windows to restart the computer; nothing is reported either way.
  void RebootSystem();

  // --- Action lists ---
  // Runs the list of numbered keys key, key2 ... of the section, stopping (stop) or starting
  // what each entry names. False when the user declined to stop a running service; a failed
  // entry raises. The status window is hidden and the cursor reset at the end, always.
  bool RunActionList(const std::string& section, const std::string& key, bool stop);
  // One entry: true done, false declined; a failure raises.
  bool RunAction(const std::string& entry, bool stop);

  // --- Script parser ---
  // Turns one command line into FCmdKind and its prepared operands: placeholders replaced,
  // keyword-specific preparation, doubled backslashes folded in FCmdValue.
  void ParseScriptLine(const std::string& line);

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
  size_t ReadHexValue(const TStringList& lines, int32_t& lineIndex, THexBuffer& buffer);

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

  // --- Status window ---
  // Puts a one-line progress text into the status window and shows it.
  void ShowStatus(const std::string& text);

  // --- Uninstall record ---
  // The uninstall entry of the command parsed last, built from its value (FCmdValue, or
  // FCmdName for AddRegValue); entry is left as it was for a kind that makes none.
  void MakeUninstEntry(const std::string& value, std::string& entry);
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
  // Wait in milliseconds after each failed service-manager attempt; tests shorten it.
  uint32_t FServiceRetryDelay = 200;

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

  // Platform family of the running system (1 Windows 9x, 2 NT, 0 unknown), read when the
  // object is made.
  int FPlatformId;

  // --- Executor state ---
  std::string FSourceDir;    // source folder of file copies, with a trailing backslash
  TStringList FUninstList;   // uninstall entries in the order of creation

private:
  void InstallPress();
  void FinishPress();
  void ExecuteCommand(TScriptRun& run, const std::string& line);
  void CopyScriptFile(TScriptRun& run);
  void AddRegValue(TScriptRun& run);
  std::string FExeName;                   // as CreateForm was given it
  std::unique_ptr<TFont> FWelcomeFont;    // "黑体" for LabelWelcome
  std::unique_ptr<TFormStatus> FStatus;   // the window FormStatus points at
};

// The whole program: the wizard form made the application's main form, shown, and the
// message loop run until it closes. Returns the program's exit code: the loop's (0), or
// kStartFailedExitCode after an error that came before the loop, which it has shown.
constexpr int kStartFailedExitCode = 1;
int RunInstallerWizard();

