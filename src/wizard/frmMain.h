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
#include "ScriptParser.h"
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

// Group of names that a line of a service block is read against.
enum TServiceGroup : uint8_t {
  sgAccess = 0,      // desired access (block line 2)
  sgServiceType = 1, // service type (block line 3)
  sgStartType = 2,   // start type (block line 4)
  sgErrorControl = 3 // error control (block line 5)
};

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

class TFormInstaller : public TForm, public TScriptParser {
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

  // --- Status window ---
  // Puts a one-line progress text into the status window and shows it.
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

