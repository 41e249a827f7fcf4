// setupcheck.exe's prediction against the real thing: the same package is checked and
// planned by setupcheck.exe, then installed by the real Setup.exe through its wizard, and the
// predicted Uninst.log must equal the written one byte for byte, on both platform families.
#include <gtest/gtest.h>

#include "FileUtils.h"
#include "RegTestKey.h"
#include "ShellTestUtil.h"
#include "TempDir.h"
#include "TestServices.h"
#include "WizardRun.h"

namespace {

// Runs a console program with arguments (code page 936, given to it in UTF-16 as a shell
// would) and returns its exit status (-1 when it cannot be started or does not end in time).
int RunConsole(const std::string& program, const std::string& arguments) {
  STARTUPINFOW si = {};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi = {};
  std::u16string cmd = W936("\"" + program + "\" " + arguments);
  if (!CreateProcessW(nullptr, reinterpret_cast<wchar_t*>(&cmd[0]), nullptr, nullptr, FALSE, 0,
                      nullptr, nullptr, &si, &pi))
    return -1;
  DWORD status = static_cast<DWORD>(-1);
  if (WaitForSingleObject(pi.hProcess, 60000) == WAIT_OBJECT_0) GetExitCodeProcess(pi.hProcess, &status);
  CloseHandle(pi.hProcess);
  CloseHandle(pi.hThread);
  return static_cast<int>(status);
}

std::string Quoted(const std::string& text) {
  // A folder's trailing backslash would escape the closing quote on the command line.
  std::string t = text;
  if (!t.empty() && t.back() == '\\') t += '\\';
  return "\"" + t + "\"";
}

class SetupCheckPrediction : public testing::Test {
protected:
  SetupCheckPrediction() : shellFolders(dir.Path()) {
    CreateDirectoryA((dir / "files").c_str(), nullptr);
    package.CopyProgram("MarkerApp.exe", "files\\app.exe");
    CopyFileA(TestServiceProgram().c_str(), (dir / "files\\svc.exe").c_str(), FALSE);
    app = dir / "dest\\";
    regKey = "Software\\SetupTests\\check-" + std::to_string(GetCurrentProcessId()) + "-" +
             testing::UnitTest::GetInstance()->current_test_info()->name();
    created = services.NewName("Checked");
    unstarted = services.NewName("Unstarted");
    counters.Track(app + "bin\\svc.exe");
    WritePackage();
  }
  ~SetupCheckPrediction() override { DeleteKeyTree(HKEY_CURRENT_USER, regKey); }

  // Every kind of command, both platform sections, a continued value, a key with doubled
  // backslashes, a service started afterwards and one whose program line is named by a
  // command keyword (on the NT family the record step repeats the entry before it; on the
  // 9x family the block's lines are commands).
  void WritePackage() {
    package.Interface(
        "[Info]\r\nCaption=E2E\r\n[Step2]\r\nDefaultDir=" + app +
        "\r\nProGroupShutCut=(ApplicationDir)app.exe\r\nProGroupShutCutName=检查.lnk\r\n"
        "ProGroupDir=E2E Group\\子目录\r\nDesktopShutCut=(applicationdir)app.exe\r\n"
        "DesktopShutCutName=E2E.lnk\r\n"
        "[Step3]\r\nStartService=<Windows2000>" + created + "\r\n");
    package.Script(
        "; every kind of command\r\n"
        "SourceDir=(SourceDir)files\r\n"
        "CreateDir=(ApplicationDir)bin\r\n"
        "CreateDir=(ApplicationDir)数据\\\r\n"
        "CreateFile=(ApplicationDir)app.exe\r\n"
        "IncUsageCount=(ApplicationDir)bin\\svc.exe\r\n"
        "CreateRegKey=HKEY_CURRENT_USER\\" + regKey + "\r\n"
        "AddRegValue=Text=(AppDir)\r\n"
        "AddRegValue=Bytes=hex:01,02,\\\r\n"
        "  03\r\n"
        "Platform=<Windows98>\r\n"
        "CreateRegKey=HKEY_CURRENT_USER\\" + regKey + "\\\\Nine\r\n"
        "AddRegValue=Nine=dword:1\r\n"
        "Platform=<Windows2000>\r\n"
        "AddRegValue=Nt=hex(2):25,00,41,00\r\n"
        "Platform=\r\n"
        "FileAppend=key=1\r\n"
        "SaveCloseFile=(ApplicationDir)cfg.ini\r\n"
        + e2e::ServiceBlock(created, "(ApplicationDir)bin\\svc.exe") +
        "CreateService=" + unstarted + "\r\n"
        "DisplayName=" + unstarted + "\r\n"
        "DesiredAccess=SERVICE_ALL_ACCESS\r\n"
        "ServiceType=SERVICE_WIN32_OWN_PROCESS\r\n"
        "StartType=SERVICE_DEMAND_START\r\n"
        "ErrorControl=SERVICE_ERROR_NORMAL\r\n"
        "CreateDir=(ApplicationDir)svcdir\r\n"
        "\r\n\r\n\r\n\r\n\r\n");
  }

  // setupcheck.exe's check and predicted Uninst.log for the family; its exit status.
  int Predict(const std::string& platform) {
    return RunConsole(TestProgramFolder() + "setupcheck.exe",
                      "--platform " + platform + " --appdir " + Quoted(app) + " --programs " +
                          Quoted(dir / "Programs") + " --desktop " + Quoted(dir / "Desktop") +
                          " --uninst-log " + Quoted(dir / "predicted.log") + " " + Quoted(dir.Path()));
  }

  // Installs the package through the real wizard under the program name given.
  void Install(const std::string& name) {
    HWND top = process.StartWizard(package.CopySetup(name), dir.Path());
    ASSERT_NE(top, nullptr);
    ASSERT_TRUE(process.InstallThrough(top));
  }

  TempDir dir;
  TPackageWriter package{dir.Path()};
  TRedirectedShellFolders shellFolders;
  TTestServiceCleanup services;
  TSharedCounters counters;
  TWizardRun process;
  std::string app, regKey, created, unstarted;
};

TEST_F(SetupCheckPrediction, UninstLogOnTheNtFamily) {
  ASSERT_EQ(Predict("nt"), 0);
  Install("Setup.exe");
  const std::string written = ReadBytes(app + "Uninst.log");
  ASSERT_FALSE(written.empty());
  EXPECT_EQ(ReadBytes(dir / "predicted.log"), written);
  // Part of what was compared: the value under <Windows2000> went into the key last named
  // under <Windows98>, and the second service block repeated that value's entry.
  const std::string entry = "AddRegValue=(HKEY_CURRENT_USER\\" + regKey + "\\\\Nine)Nt\r\n";
  EXPECT_NE(written.find(entry + entry), std::string::npos) << written;
}

TEST_F(SetupCheckPrediction, UninstLogOnTheWindows9xFamily) {
  SKIP_NINE_FAMILY_ELSEWHERE();
  TWin98Program nineFamily("Setup98.exe");
  ASSERT_EQ(Predict("9x"), 0);
  Install("Setup98.exe");
  const std::string written = ReadBytes(app + "Uninst.log");
  ASSERT_FALSE(written.empty());
  EXPECT_EQ(ReadBytes(dir / "predicted.log"), written);
  EXPECT_NE(written.find("CreateDir=" + app + "svcdir\r\n"), std::string::npos) << written;
}

}  // namespace
