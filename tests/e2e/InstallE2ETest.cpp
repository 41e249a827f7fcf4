// The whole installation through the real Setup.exe, worked from outside as a user would:
// a running service stopped after the question, the script, a service created and started,
// both shortcuts, the final program, Uninst.log; on both platform families.
#include <gtest/gtest.h>

#include "FileUtils.h"
#include "InstCodes.h"
#include "ShellTestUtil.h"
#include "TempDir.h"
#include "TestServices.h"
#include "ProgramRun.h"
#include "UiDriver.h"
#include "frmMain.h"

namespace {

const char kPrefix[] = "Tavrick Installer - ";

DWORD ServiceState(const std::string& name) {
  TServiceHandle manager(OpenSCManagerA(nullptr, nullptr, SC_MANAGER_CONNECT));
  TServiceHandle service(OpenServiceA(manager.Get(), name.c_str(), SERVICE_QUERY_STATUS));
  SERVICE_STATUS status = {};
  if (!service || !QueryServiceStatus(service.Get(), &status)) return 0;
  return status.dwCurrentState;
}

// A package with the program's own Setup.exe under a name of the test's choosing, its
// user shell folders pointed at folders of its own, and services removed at the end.
class Install : public testing::Test {
protected:
  Install()
      : shellFolders(dir.Path()) {
    for (const char* sub : {"Resource", "files"}) {
      CreateDirectoryA((dir / sub).c_str(), nullptr);
    }
    CopyFileA((TestProgramFolder() + "MarkerApp.exe").c_str(), (dir / "files\\app.exe").c_str(),
              FALSE);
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
    TFormInstaller creator;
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
    WriteBytes(dir / "Resource\\interface.ini",
               "[Info]\r\nCaption=E2E\r\n[Step2]\r\nDefaultDir=" + app +
                   "\r\nProGroupShutCut=(ApplicationDir)app.exe\r\nProGroupShutCutName=E2E.lnk\r\n"
                   "ProGroupDir=E2E Group\r\nDesktopShutCut=(ApplicationDir)app.exe\r\n"
                   "DesktopShutCutName=E2E.lnk\r\n"
                   "[Prepare]\r\nStopService=<Windows2000>" + running + "\r\n"
                   "[Step3]\r\nStartService=<Windows2000>" + created + "\r\n"
                   "[Finally]\r\nExecute=(ApplicationDir)app.exe\r\n");
    WriteBytes(dir / "Resource\\Setup.inf",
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
               "CreateService=" + created + "\r\n"
               "DisplayName=" + created + "\r\n"
               "DesiredAccess=SERVICE_ALL_ACCESS\r\n"
               "ServiceType=SERVICE_WIN32_OWN_PROCESS\r\n"
               "StartType=SERVICE_DEMAND_START\r\n"
               "ErrorControl=SERVICE_ERROR_NORMAL\r\n"
               "BinaryPath=(ApplicationDir)bin\\svc.exe" + serviceArguments + "\r\n"
               "\r\n\r\n\r\n\r\n\r\n");
  }

  // Starts the package's Setup.exe under the given name and waits for the wizard.
  HWND Start(const std::string& name) {
    CopyFileA((TestProgramFolder() + "Setup.exe").c_str(), (dir / name).c_str(), FALSE);
    if (!process.Start(dir / name, dir.Path())) {
      ADD_FAILURE() << "cannot start " << name;
      return nullptr;
    }
    return ui::WaitTop(kPrefix, 30000, process.Id());
  }
  void Press(HWND top, const std::string& caption) {
    HWND button = nullptr;
    ASSERT_TRUE(ui::WaitFor([&] { return (button = ui::FindControl(top, "Button", caption)); }))
        << caption;
    ui::Click(button);
  }
  // Answers the next message box of the program and returns its text; a question must
  // offer exactly Yes and No.
  std::string Answer(int button) {
    HWND box = nullptr;
    if (!ui::WaitFor([&] { return (box = ui::FindMessageBox(process.Id())); }, 20000)) {
      return "<no box>";
    }
    const std::string text = ui::MessageBoxText(box);
    if (button != IDOK) {
      EXPECT_NE(GetDlgItem(box, IDYES), nullptr) << text;
      EXPECT_NE(GetDlgItem(box, IDNO), nullptr) << text;
      EXPECT_EQ(GetDlgItem(box, IDCANCEL), nullptr) << text;
    }
    ui::AnswerMessageBox(box, button);
    return text;
  }
  std::string StopQuestion() const {
    return "服务 \"" + running + "\" 正在运行，必须停止才能继续安装，是否要停止？";
  }
  bool Exited() { return process.WaitExit(); }

  TempDir dir;
  TRedirectedShellFolders shellFolders;
  TTestServiceCleanup services;
  std::string app, regKey, running, created;
  std::string serviceArguments;  // after the created service's program
  TProgramRun process;
  TSharedCounters counters;
};

TEST_F(Install, WholeInstallationOnTheNtFamily) {
  StartRunningService();
  WritePackage();
  HWND top = Start("Setup.exe");
  ASSERT_NE(top, nullptr);
  Press(top, "下一步(&N)");
  Press(top, "安装(&S)");
  EXPECT_EQ(Answer(IDYES), StopQuestion());
  Press(top, "完成(&F)");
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
  Press(top, "下一步(&N)");
  Press(top, "安装(&S)");
  Press(top, "完成(&F)");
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
  Press(top, "下一步(&N)");
  Press(top, "安装(&S)");
  EXPECT_EQ(Answer(IDNO), StopQuestion());
  // Back on the destination page, with nothing done; the next press asks again.
  Press(top, "安装(&S)");
  EXPECT_EQ(Answer(IDNO), StopQuestion());
  Press(top, "取消(&C)");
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
  Press(top, "下一步(&N)");
  const std::string question = "目录 \"" + app + "\" 已经存在, 需要覆盖吗?";
  Press(top, "安装(&S)");
  EXPECT_EQ(Answer(IDNO), question);
  EXPECT_FALSE(FileExists(app + "app.exe"));
  Press(top, "安装(&S)");
  EXPECT_EQ(Answer(IDYES), question);
  Press(top, "完成(&F)");
  ASSERT_TRUE(Exited());
  EXPECT_TRUE(FileExists(app + "Uninst.log"));
  EXPECT_EQ(ServiceState(created), static_cast<DWORD>(SERVICE_RUNNING));
}

TEST_F(Install, CopyErrorMidScriptLeavesThePageAndNoRecord) {
  WritePackage();
  WriteBytes(dir / "Resource\\Setup.inf",
             "SourceDir=(SourceDir)files\r\nCreateFile=(ApplicationDir)app.exe\r\n"
             "CreateFile=(ApplicationDir)nowhere\\svc.exe\r\nCreateDir=(ApplicationDir)later\r\n");
  HWND top = Start("Setup.exe");
  ASSERT_NE(top, nullptr);
  Press(top, "下一步(&N)");
  Press(top, "安装(&S)");
  EXPECT_EQ(Answer(IDOK), "无法复制文件 " + app + "nowhere\\svc.exe, 是否要忽略此错误!");
  // The page stays as the error left it; Cancel still works, but the next press finishes.
  ASSERT_TRUE(ui::WaitFor([&] {
    HWND cancel = ui::FindControl(top, "Button", "取消(&C)");
    return cancel != nullptr && IsWindowEnabled(cancel);
  }));
  EXPECT_TRUE(FileExists(app + "app.exe"));
  EXPECT_FALSE(FileExists(app + "Uninst.log"));
  EXPECT_FALSE(DirectoryExists(app + "later"));
  Press(top, "安装(&S)");
  ASSERT_TRUE(Exited());
  EXPECT_FALSE(FileExists(app + "Uninst.log"));
}

TEST_F(Install, SamePackageOnTheWindows9xFamily) {
  const std::string name = "Setup98.exe";
  TWin98Program nineFamily(name);
  StartRunningService();
  WritePackage();
  HWND top = Start(name);
  ASSERT_NE(top, nullptr);
  Press(top, "下一步(&N)");
  Press(top, "安装(&S)");
  // Service entries and the service block belong to the NT family: no question, no service.
  Press(top, "完成(&F)");
  ASSERT_TRUE(Exited());
  EXPECT_EQ(ServiceState(running), static_cast<DWORD>(SERVICE_RUNNING));
  EXPECT_FALSE(ServiceExists(created));
  // The started program writes its marker on its own time, after Setup.exe has ended.
  EXPECT_TRUE(ui::WaitFor([&] { return FileExists(app + "app.exe.ran"); }));
  const std::string log = ReadBytes(app + "Uninst.log");
  EXPECT_NE(log.find("CreateFile=" + app + "app.exe\r\n"), std::string::npos) << log;
}

}  // namespace
