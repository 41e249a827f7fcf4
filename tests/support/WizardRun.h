// The end-to-end tests' harness: a package folder written by the test (TPackageWriter) and
// the real Setup.exe run in it and worked through its pages from outside (TWizardRun), with
// the wizard's own captions (WizardTexts.h).
#pragma once

#include <gtest/gtest.h>
#include <windows.h>

#include <initializer_list>
#include <string>

#include "ProgramRun.h"
#include "TempDir.h"
#include "TestServices.h"
#include "UiDriver.h"
#include "WizardTexts.h"

namespace e2e {

using namespace wizard_texts;

// How long a button may take to show: the install behind the finish button may start a
// service, which Wine's service manager can take its own 10 s to answer on a loaded machine.
constexpr int kButtonWaitMs = 60000;

// The next message box of the process: waits until its message can be read (on a busy machine
// a box may be found while it is still being filled), answers it with the button, waits until
// it is gone and returns its message; "<no box>" when none comes within the time.
inline std::u16string AnswerBox(DWORD processId, int button, int timeoutMs = 30000) {
  HWND box = nullptr;
  std::u16string text;
  if (!ui::WaitFor(
          [&] {
            box = ui::FindMessageBox(processId);
            text = box != nullptr ? ui::MessageBoxText(box) : u"";
            return !text.empty();
          },
          timeoutMs)) {
    return box != nullptr ? u"<box without a message: " + ui::Text(box) + u">" : u"<no box>";
  }
  // A question offers exactly Yes and No.
  if (button == IDYES || button == IDNO) {
    EXPECT_NE(GetDlgItem(box, IDYES), nullptr) << Utf8Of(text);
    EXPECT_NE(GetDlgItem(box, IDNO), nullptr) << Utf8Of(text);
    EXPECT_EQ(GetDlgItem(box, IDCANCEL), nullptr) << Utf8Of(text);
  }
  ui::AnswerMessageBox(box, button);
  ui::WaitFor([box] { return !IsWindow(box) || !IsWindowVisible(box); }, 5000);
  return text;
}

// The message of the box the process shows, "none" when it shows none: what a failure to find
// a window or a button reports.
inline std::string ShownBox(DWORD processId) {
  const HWND box = ui::FindMessageBox(processId);
  return box != nullptr ? Utf8Of(ui::MessageBoxText(box)) : std::string("none");
}

// The visible button with that caption in the window, once it shows; null when it does not
// in the time.
inline HWND WaitButton(HWND top, const std::string& caption, int timeoutMs = 10000) {
  HWND button = nullptr;
  ui::WaitFor([&] { return (button = ui::FindControl(top, "Button", caption)) != nullptr; },
              timeoutMs);
  return button;
}

// Waits for the visible button with that caption in the window and presses it; false, with a
// failure naming the message box that the window's program shows instead, when it never shows.
inline bool Press(HWND top, const std::string& caption, int timeoutMs = kButtonWaitMs) {
  HWND button = WaitButton(top, caption, timeoutMs);
  if (button == nullptr) {
    DWORD processId = 0;
    GetWindowThreadProcessId(top, &processId);
    ADD_FAILURE() << Utf8Of(W936(caption)) << " not shown; message box: " << ShownBox(processId);
    return false;
  }
  ui::Click(button);
  return true;
}

// Presses the buttons one after the other, as each shows; false at the first that does not.
inline bool PressThrough(HWND top, std::initializer_list<const char*> captions) {
  for (const char* caption : captions) {
    if (!Press(top, caption)) return false;
  }
  return true;
}

// The lines of a Setup.inf service block as a package writes it most often: a service of its
// own process, started on demand, with every access, the given program line, then the five
// lines that are never read. displayName defaults to the name.
inline std::string ServiceBlock(const std::string& name, const std::string& binaryPath,
                                const std::string& displayName = "") {
  return "CreateService=" + name + "\r\nDisplayName=" +
         (displayName.empty() ? name : displayName) +
         "\r\nDesiredAccess=SERVICE_ALL_ACCESS\r\nServiceType=SERVICE_WIN32_OWN_PROCESS\r\n"
         "StartType=SERVICE_DEMAND_START\r\nErrorControl=SERVICE_ERROR_NORMAL\r\nBinaryPath=" +
         binaryPath + "\r\n\r\n\r\n\r\n\r\n\r\n";
}

}  // namespace e2e

// A package folder: Resource\interface.ini and Resource\Setup.inf from the test's texts, the
// built Setup.exe (under a name of the test's choice) and payload files beside them. Names are
// code page 936, handed to the system in UTF-16 (any system code page).
class TPackageWriter {
public:
  explicit TPackageWriter(const std::string& folder) : FFolder(folder) {
    if (!FFolder.empty() && FFolder.back() != '\\') FFolder += '\\';
    CreateDirectoryW(WPtr(W936(FFolder)), nullptr);
    CreateDirectoryW(WPtr(W936(FFolder + "Resource")), nullptr);
  }

  const std::string& Folder() const { return FFolder; }
  // Copies the built Setup.exe into the package; returns its path.
  std::string CopySetup(const std::string& name = "Setup.exe") const {
    return CopyProgram("Setup.exe", name);
  }
  // Copies a built program of the tests' folder into the package; returns its path.
  std::string CopyProgram(const std::string& built, const std::string& relative) const {
    const std::string to = FFolder + relative;
    EXPECT_TRUE(CopyFileW(WPtr(W936(TestProgramFolder() + built)), WPtr(W936(to)), FALSE))
        << built << " -> " << Utf8Of(W936(to));
    return to;
  }
  void Interface(const std::string& text) const { Payload("Resource\\interface.ini", text); }
  void Script(const std::string& text) const { Payload("Resource\\Setup.inf", text); }
  // A file of the package, its folders made first.
  void Payload(const std::string& relative, const std::string& bytes) const {
    for (size_t at = 0; at < relative.size(); ++at) {
      const unsigned char c = static_cast<unsigned char>(relative[at]);
      if (c >= 0x81 && c <= 0xFE) {
        ++at;  // a double-byte character, whose second byte may be a backslash's
      } else if (c == '\\') {
        CreateDirectoryW(WPtr(W936(FFolder + relative.substr(0, at))), nullptr);
      }
    }
    WriteBytes(FFolder + relative, bytes);
  }

private:
  std::string FFolder;
};

// Setup.exe (or another wizard, or the uninstaller) started as a user starts it and worked
// through its windows; ended when the test ends if it still runs.
class TWizardRun : public TProgramRun {
public:
  // Waits for the wizard's window; null, with a failure naming the message box shown
  // instead, when none comes.
  HWND WaitWizard(int timeoutMs = 30000) {
    HWND top = ui::WaitTop(e2e::kCaptionPrefix, timeoutMs, Id());
    if (top == nullptr) ADD_FAILURE() << "no wizard window; message box: " << e2e::ShownBox(Id());
    return top;
  }
  // Starts the program in the folder and waits for the wizard's window.
  HWND StartWizard(const std::string& program, const std::string& folder, int timeoutMs = 30000) {
    if (!Start(program, folder)) {
      ADD_FAILURE() << "cannot start " << program << ": " << StartError();
      return nullptr;
    }
    return WaitWizard(timeoutMs);
  }

  // As e2e::WaitButton, e2e::Press and e2e::PressThrough.
  HWND WaitButton(HWND top, const std::string& caption, int timeoutMs = 10000) {
    return e2e::WaitButton(top, caption, timeoutMs);
  }
  bool Press(HWND top, const std::string& caption, int timeoutMs = e2e::kButtonWaitMs) {
    return e2e::Press(top, caption, timeoutMs);
  }
  bool PressThrough(HWND top, std::initializer_list<const char*> captions) {
    return e2e::PressThrough(top, captions);
  }
  // The whole way of a package without questions: next, install, finish, and the end.
  bool InstallThrough(HWND top) {
    if (!PressThrough(top, {e2e::kNext, e2e::kInstall, e2e::kFinish})) return false;
    const bool ended = WaitExit(30000);
    EXPECT_TRUE(ended) << "still running; message box: " << e2e::ShownBox(Id());
    return ended;
  }

  // The program's next message box: its message, answered with the button.
  std::u16string Answer(int button, int timeoutMs = 30000) {
    return e2e::AnswerBox(Id(), button, timeoutMs);
  }
};
