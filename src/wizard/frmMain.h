// frmMain: TFormInstaller, the wizard's main form. It holds the install engine
// (TInstallEngine, src/engine) and the window UI (TWindowUi) that answers the engine's
// reports and questions with the wizard's status window and message boxes, and hands the
// engine the install folder and the user's choices at the Install press.
//
// The window and its controls exist only after CreateForm; until then every control pointer
// is null. The engine works without the wizard: its tests build one of their own.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <memory>
#include <string>

#include "Application.h"
#include "Form.h"
#include "InstallEngine.h"
#include "StringList.h"
#include "WindowUi.h"

class TRegistry;
class TIniFile;
class TFormStatus;
class TPanel;
class TLabel;
class TMemo;
class TEdit;
class TButton;
class TCheckBox;

class TFormInstaller : public TForm {
public:
  TFormInstaller();
  ~TFormInstaller() override;
  TFormInstaller(const TFormInstaller&) = delete;
  TFormInstaller& operator=(const TFormInstaller&) = delete;

  // The install engine and the window UI it reports through.
  TInstallEngine& Engine() { return FEngine; }
  const TInstallEngine& Engine() const { return FEngine; }
  IInstallUi& Ui() { return FWizardUi; }
  // The engine's work that the wizard is known for, forwarded.
  bool RunScript() { return FEngine.RunScript(); }
  void ParseScriptLine(const std::string& line) { FEngine.ParseScriptLine(line); }
  void ShowStatus(const std::string& text) { FEngine.ShowStatus(text); }

  // --- The wizard form ---
  // Creates the window (hidden) with every control and the status window: first the band,
  // the license page and the buttons, then FormCreate, which fills the license page, then
  // the destination page and the status window (owned by this form and handed to its window
  // UI). With showFirstPage the form is shown, painted, between the two: the user sees the
  // license page before the rest is made. exeName is the running program's file name; the
  // package is packageDir (with its trailing backslash), or without it the folder that holds
  // exeName. An error of FormCreate goes to the application's handler.
  void CreateForm(const std::string& exeName = Application::ExeName(), const std::string& packageDir = "",
                  bool showFirstPage = false);

  // Start-up: folders, the interface file FIni, the restart switch, the caption, AppException
  // as the application's error handler; then a press of ButtonNext from code.
  void FormCreate();
  // Frees FIni, then the status window (taken back from the window UI first), then the
  // entries of FUninstList.
  void FormDestroy();
  // The page counter's press: 1 fills the license page, 2 shows the destination page.
  void ButtonNextClick();
  // Closes the form, which ends the program.
  void ButtonCancelClick();
  // Opens the directory chooser on the destination edit's text and takes its choice.
  void ButtonSetDirClick();
  // The folder box changed: on the destination page, Install is enabled exactly when the box
  // holds a folder (any text but blanks).
  void EditDestPathChange();
  // The application-wide error handler: hides the status window, beeps, shows the message.
  void AppException(const std::exception& error);
  // The destination as the user left it in EditDestPath, trimmed, with one trailing
  // backslash; the engine is handed it at the Install press. Without a window the text is
  // the engine's FAppDir.
  std::string GetAppDir();
  // Puts the directory, trimmed, into EditDestPath.
  void SetAppDir(const std::string& dir);
  // The status window, made by CreateForm; null before it and after FormDestroy.
  TFormStatus* FormStatus() const { return FStatus.get(); }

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
  // Why the destination folder (the folder box's text, trimmed) is refused, in a message for
  // the user; empty when it may be installed into. Refused: no folder; no drive or network
  // share at its start; a root itself; a character no file name holds; a name that the system
  // would drop or read otherwise ("..", a trailing dot or blank); a folder whose longest path
  // that the installation makes (the script walked for this folder, services' programs,
  // Uninst.log and the shortcuts' targets) exceeds what the ordinary path functions take.
  std::string DestinationRefusal(const std::string& folder);
  // Hands the destination to the engine, asks before installing into an existing folder and
  // runs the [Prepare] stop list; false when the user declined either.
  bool PrepareInstall();
  // The engine's installation (TInstallEngine::Install) into the destination.
  void Install();
private:
  // The destination page and the status window (CreateForm's second part).
  void CreateLaterParts();
  void InstallPress();
  void FinishPress();
  // When a packed installer started the wizard while it still unpacks: waits for the
  // unpacking, showing that it waits; false, with a message, when the files did not all come
  // out intact (nothing may be installed then). True at once otherwise (Unpacking.cpp).
  bool UnpackingDone();
  int FUnpacking = 0;                     // 0 not asked yet, 1 done, 2 to wait for, 3 failed
  void* FUnpackMutex = nullptr;           // the unpacking's mutex while it is waited for
  std::string FExeName;                   // as CreateForm was given it
  std::string FPackageDir;                // as CreateForm was given it (empty: FExeName's folder)
  std::unique_ptr<TFormStatus> FStatus;   // the status window, handed to FWizardUi
  TWindowUi FWizardUi;                    // the engine's reports and questions
  TInstallEngine FEngine{FWizardUi};      // made after FWizardUi, which it keeps
};

// How the program starts its wizard: the package's folder, with its trailing backslash
// (empty: the running program's folder), and what is called once, with Context, when the
// first page is painted and waits for the user (none: nothing).
struct TWizardStart {
  std::string PackageDir;
  void (*FirstIdle)(void* context) = nullptr;
  void* Context = nullptr;
};

// The whole program: the wizard form made the application's main form, shown, and the
// message loop run until it closes. Returns the program's exit code: the loop's (0), or
// kStartFailedExitCode after an error that came before the loop, which it has shown.
constexpr int kStartFailedExitCode = 1;
int RunInstallerWizard(const TWizardStart& start = TWizardStart());

