// The whole installation through the real Setup.exe, worked from outside as a user would:
// a running service stopped after the question, the script, a service created and started,
// both shortcuts, the final program, Uninst.log; on both platform families.
#include <gtest/gtest.h>

#include "FileUtils.h"
#include "InstallEngine.h"
#include "InstCodes.h"
#include "RecordingUi.h"
#include "ShellTestUtil.h"
#include "TempDir.h"
#include "TestServices.h"
#include "WizardRun.h"

namespace {

using namespace e2e;

// A package with the program's own Setup.exe under a name of the test's choosing, its
// user shell folders pointed at folders of its own, and services removed at the end.
class Install : public testing::Test {
protected:
  Install()
      : shellFolders(dir.Path()) {
    CreateDirectoryA((dir / "files").c_str(), nullptr);
    package.CopyProgram("MarkerApp.exe", "files\\app.exe");
    CopyFileA(TestServiceProgram().c_str(), (dir / "files\\svc.exe").c_str(), FALSE);
    app = dir / "dest\\";
    regKey = "Software\\SetupTests\\e2e-" + std::to_string(GetCurrentProcessId()) + "-" +
             testing::UnitTest::GetInstance()->current_test_info()->name();
    running = services.NewName("Running");
    created = services.NewName("Created");
  }
  ~Install() override {
    RegDeleteKeyA(HKEY_CURRENT_USER, regKey.c_str());
    counters.Remove(app + "bin\\svc.exe");
  }

  // A running service of our own, named in the stop list.
  void StartRunningService() {
    TRecordingUi ui;
    TInstallEngine creator{ui};
    creator.FTimings = TTimings::None();
    TStringList block;
    block.Lines = {"CreateService=" + running, "DisplayName=" + running, "DesiredAccess=1",
                   "ServiceType=16", "StartType=3", "ErrorControl=1",
                   "Path=" + TestServiceProgram(), "", "", "", "", ""};
    creator.ParseScriptLine(block[0]);
    int32_t index = 0;
    creator.CreateServiceCmd(block, index);
    ASSERT_TRUE(StartTestService(running));
  }

  void WritePackage() {
    package.Interface(
        "[Info]\r\nCaption=E2E\r\n[Step2]\r\nDefaultDir=" + app +
        "\r\nProGroupShutCut=(ApplicationDir)app.exe\r\nProGroupShutCutName=E2E.lnk\r\n"
        "ProGroupDir=E2E Group\r\nDesktopShutCut=(ApplicationDir)app.exe\r\n"
        "DesktopShutCutName=E2E.lnk\r\n"
        "[Prepare]\r\nStopService=<Windows2000>" + running + "\r\n"
        "[Step3]\r\nStartService=<Windows2000>" + created + "\r\n"
        "[Finally]\r\nExecute=(ApplicationDir)app.exe\r\n");
    package.Script(
        "; every kind of command\r\n"
        "SourceDir=(SourceDir)files\r\n"
        "CreateDir=(ApplicationDir)bin\r\n"
        "CreateFile=(ApplicationDir)app.exe\r\n"
        "IncUsageCount=(ApplicationDir)bin\\svc.exe\r\n"
        "CreateRegKey=HKEY_CURRENT_USER\\" + regKey + "\r\n"
        "AddRegValue=Text=(AppDir)\r\n"
        "AddRegValue=Number=dword:0000002a\r\n"
        "AddRegValue=Bytes=hex:01,02,\\\r\n"
        "  03\r\n"
        "AddRegValue=Path=hex(2):25,00,41,00\r\n"
        "AddRegValue=More=myhex(2):%B%\r\n"
        "FileAppend=key=1\r\n"
        "CheckAppend=key=,key=2\r\n"
        "SaveCloseFile=(ApplicationDir)cfg.ini\r\n"
        + e2e::ServiceBlock(created, "(ApplicationDir)bin\\svc.exe" + serviceArguments));
  }

  // Starts the package's Setup.exe under the given name and waits for the wizard.
  HWND Start(const std::string& name) {
    return process.StartWizard(package.CopySetup(name), dir.Path());
  }
  std::string StopQuestion() const {
    return "服务 \"" + running + "\" 正在运行，必须停止才能继续安装，是否要停止？";
  }
  bool Exited() { return process.WaitExit(); }

  TempDir dir;
  TPackageWriter package{dir.Path()};
  TRedirectedShellFolders shellFolders;
  TTestServiceCleanup services;
  std::string app, regKey, running, created;
  std::string serviceArguments;  // after the created service's program
  TWizardRun process;
  TSharedCounters counters;
};

TEST_F(Install, WholeInstallationOnTheNtFamily) {
  StartRunningService();
  WritePackage();
  HWND top = Start("Setup.exe");
  ASSERT_NE(top, nullptr);
  process.Press(top, kNext);
  process.Press(top, kInstall);
  EXPECT_EQ(process.Answer(IDYES), W936(StopQuestion()));
  process.Press(top, kFinish);
  ASSERT_TRUE(Exited());

  EXPECT_EQ(ServiceState(running), static_cast<DWORD>(SERVICE_STOPPED));
  EXPECT_EQ(ServiceState(created), static_cast<DWORD>(SERVICE_RUNNING));
  EXPECT_EQ(ReadBytes(app + "app.exe"), ReadBytes(dir / "files\\app.exe"));
  EXPECT_EQ(ReadBytes(app + "cfg.ini"), "key=2\r\n");
  // The started program writes its marker on its own time, after Setup.exe has ended.
  EXPECT_TRUE(ui::WaitFor([&] { return FileExists(app + "app.exe.ran"); }));
  EXPECT_EQ(ReadRaw(HKEY_CURRENT_USER, regKey, "Bytes").bytes, "\x01\x02\x03");
  EXPECT_EQ(ReadRaw(HKEY_CURRENT_USER, regKey, "Number").bytes, std::string("\x2a\0\0\0", 4));
  EXPECT_EQ(ReadRaw(HKEY_CURRENT_USER, regKey, "Path").bytes, std::string("%A\0", 3));
  EXPECT_EQ(ReadLink(dir / "Desktop\\E2E.lnk").path, app + "app.exe");
  const std::string group = dir / "Programs\\E2E Group\\";
  EXPECT_EQ(ReadLink(group + "E2E.lnk").workDir, app);
  const std::string key = "HKEY_CURRENT_USER\\" + regKey;
  EXPECT_EQ(ReadBytes(app + "Uninst.log"),
            "CreateFile_PM=" + dir / "Desktop\\E2E.lnk\r\n" +
            "CreateFile_PM=" + group + "E2E.lnk\r\n" +
            "CreateFolder_PM=" + group + "\r\n" +
            "AddRegValue=(" + key + ")More\r\n" +
            "AddRegValue=(" + key + ")Path\r\n" +
            "AddRegValue=(" + key + ")Bytes\r\n" +
            "AddRegValue=(" + key + ")Number\r\n" +
            "AddRegValue=(" + key + ")Text\r\n" +
            "CreateRegKey=" + key + "\r\n" +
            "IncUsageCount=" + app + "bin\\svc.exe\r\n" +
            "CreateFile=" + app + "app.exe\r\n" +
            "CreateDir=" + app + "bin\r\n");
}

// A destination with a blank whose name ends in a double-byte character with a 0x5C second
// byte, and a service program that takes an argument: every folder level is made, and the
// service is registered with only its program in quotes and starts with its argument.
TEST_F(Install, DoubleByteFolderWithABlankAndAServiceArgument) {
  app = dir / "My \x9C\x5C\\";
  serviceArguments = " -run now";
  WritePackage();
  HWND top = Start("Setup.exe");
  ASSERT_NE(top, nullptr);
  ASSERT_TRUE(process.PressThrough(top, {kNext, kInstall, kFinish}));
  ASSERT_TRUE(Exited());

  EXPECT_EQ(ReadBytes(app + "app.exe"), ReadBytes(dir / "files\\app.exe"));
  EXPECT_EQ(ServiceState(created), static_cast<DWORD>(SERVICE_RUNNING));
  const std::string program = "\"" + app + "bin\\svc.exe\"";
  TServiceConfig config;
  ASSERT_TRUE(ReadServiceConfig(created, config));
  EXPECT_EQ(config.BinaryPath, program + " -run now");
  EXPECT_EQ(ReadBytes(app + "bin\\" + created + ".run"), program + " -run now");
  const std::string log = ReadBytes(app + "Uninst.log");
  EXPECT_NE(log.find("CreateDir=" + app + "bin\r\n"), std::string::npos) << log;
  EXPECT_NE(log.find("IncUsageCount=" + app + "bin\\svc.exe\r\n"), std::string::npos) << log;
}

TEST_F(Install, DecliningToStopARunningServiceInstallsNothing) {
  StartRunningService();
  WritePackage();
  HWND top = Start("Setup.exe");
  ASSERT_NE(top, nullptr);
  process.Press(top, kNext);
  process.Press(top, kInstall);
  EXPECT_EQ(process.Answer(IDNO), W936(StopQuestion()));
  // Back on the destination page, with nothing done; the next press asks again.
  process.Press(top, kInstall);
  EXPECT_EQ(process.Answer(IDNO), W936(StopQuestion()));
  process.Press(top, kCancel);
  ASSERT_TRUE(Exited());
  EXPECT_EQ(ServiceState(running), static_cast<DWORD>(SERVICE_RUNNING));
  EXPECT_FALSE(DirectoryExists(app));
  EXPECT_FALSE(ServiceExists(created));
}

TEST_F(Install, ExistingDestinationAnsweredNoThenYes) {
  WritePackage();
  CreateDirectoryA(app.c_str(), nullptr);
  HWND top = Start("Setup.exe");
  ASSERT_NE(top, nullptr);
  process.Press(top, kNext);
  const std::string question = "目录 \"" + app + "\" 已经存在, 需要覆盖吗?";
  process.Press(top, kInstall);
  EXPECT_EQ(process.Answer(IDNO), W936(question));
  EXPECT_FALSE(FileExists(app + "app.exe"));
  process.Press(top, kInstall);
  EXPECT_EQ(process.Answer(IDYES), W936(question));
  process.Press(top, kFinish);
  ASSERT_TRUE(Exited());
  EXPECT_TRUE(FileExists(app + "Uninst.log"));
  EXPECT_EQ(ServiceState(created), static_cast<DWORD>(SERVICE_RUNNING));
}

TEST_F(Install, CopyErrorMidScriptLeavesThePageAndNoRecord) {
  WritePackage();
  package.Script(
      "SourceDir=(SourceDir)files\r\nCreateFile=(ApplicationDir)app.exe\r\n"
      "CreateFile=(ApplicationDir)nowhere\\svc.exe\r\nCreateDir=(ApplicationDir)later\r\n");
  HWND top = Start("Setup.exe");
  ASSERT_NE(top, nullptr);
  process.Press(top, kNext);
  process.Press(top, kInstall);
  EXPECT_EQ(process.Answer(IDOK), W936("无法复制文件 " + app + "nowhere\\svc.exe, 是否要忽略此错误!"));
  // The page stays as the error left it; Cancel still works, but the next press finishes.
  ASSERT_TRUE(ui::WaitFor([&] {
    HWND cancel = ui::FindControl(top, "Button", kCancel);
    return cancel != nullptr && IsWindowEnabled(cancel);
  }));
  EXPECT_TRUE(FileExists(app + "app.exe"));
  EXPECT_FALSE(FileExists(app + "Uninst.log"));
  EXPECT_FALSE(DirectoryExists(app + "later"));
  process.Press(top, kInstall);
  ASSERT_TRUE(Exited());
  EXPECT_FALSE(FileExists(app + "Uninst.log"));
}

TEST_F(Install, SamePackageOnTheWindows9xFamily) {
  SKIP_NINE_FAMILY_ELSEWHERE();
  const std::string name = "Setup98.exe";
  TWin98Program nineFamily(name);
  StartRunningService();
  WritePackage();
  HWND top = Start(name);
  ASSERT_NE(top, nullptr);
  process.Press(top, kNext);
  process.Press(top, kInstall);
  // Service entries and the service block belong to the NT family: no question, no service.
  process.Press(top, kFinish);
  ASSERT_TRUE(Exited());
  EXPECT_EQ(ServiceState(running), static_cast<DWORD>(SERVICE_RUNNING));
  EXPECT_FALSE(ServiceExists(created));
  // The started program writes its marker on its own time, after Setup.exe has ended.
  EXPECT_TRUE(ui::WaitFor([&] { return FileExists(app + "app.exe.ran"); }));
  const std::string log = ReadBytes(app + "Uninst.log");
  EXPECT_NE(log.find("CreateFile=" + app + "app.exe\r\n"), std::string::npos) << log;
}

}  // namespace
