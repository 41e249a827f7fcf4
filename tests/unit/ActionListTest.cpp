/*
 * Checks how RunActionList works through numbered interface.ini entries: what it starts or stops,
 * where it ends, and what it returns or throws. A test calls Ini first, which loads its entries
 * into the engine f, then Run, which turns an exception into its message. Started programs are
 * copies of MarkerApp.exe, so Ran can tell from a marker file whether one ran.
 */
#include <windows.h>

#include <gtest/gtest.h>

#include "BoxAnswerer.h"
#include "FileUtils.h"
#include "IniFile.h"
#include "InstCodes.h"
#include "InstallEngine.h"
#include "RecordingUi.h"
#include "Screen.h"
#include "Services.h"
#include "TempDir.h"
#include "TestServices.h"
#include "WindowUi.h"
#include "frmStatus.h"

namespace {

// An interface.ini of the test's own, programs that leave a marker when started, and a
// status window to watch.
class ActionLists : public testing::Test {
protected:
  ActionLists() : status(nullptr) {
    f.FAppDir = dir.Path();
    f.FAppDirBare = RemoveBackslash(dir.Path());
    f.FTimings = TTimings::None();  // the tests wait for the states they check themselves
  }

  void Ini(const std::string& text) {
    WriteBytes(dir / "interface.ini", text);
    f.FIni.reset(new TIniFile(dir / "interface.ini"));
  }
  // A copy of the marker program in the test's folder under the given name.
  std::string Program(const std::string& name) {
    CopyFileA((TestProgramFolder() + "MarkerApp.exe").c_str(), (dir / name).c_str(), FALSE);
    return dir / name;
  }
  // Waits (bounded) for the program started by the shell to leave its marker.
  bool Ran(const std::string& name, int waitMs = 5000) {
    // Looks before it sleeps, so a marker already there returns at once. A wait of 300 looks seven
    // times, at 0, 50 and so on to 300; a wait of 0 looks once.
    for (int waited = 0; waited <= waitMs; waited += 50) {
      if (FileExists(dir / (name + ".ran"))) return true;
      if (waitMs == 0) break;
      Sleep(50);
    }
    return false;
  }
  // An empty string means only that nothing was thrown: the list may still have returned false,
  // which shows in result. After an exception result is left as it was.
  std::string Run(const TInterfaceFamily& list, bool stop, bool* result = nullptr) {
    try {
      bool r = f.RunActionList(list, stop);
      if (result != nullptr) *result = r;
      return "";
    } catch (const std::exception& e) {
      return e.what();
    }
  }

  // The order matters: window takes the address of status, ui is built on window and f on ui, so
  // each is made after what it refers to and destroyed before it.
  TempDir dir;
  TFormStatus status;
  TWindowUi window{&status};
  TRecordingUi ui{window};
  TInstallEngine f{ui};
};

TEST_F(ActionLists, EmptyListIsDoneAndCleansUp) {
  // The empty first entry ends the list, so Execute2 is not reached; never.exe is not even in the
  // folder.
  Ini("[Finally]\r\nExecute=\r\nExecute2=never.exe\r\n");
  f.ShowStatus("busy");
  bool result = false;
  EXPECT_EQ(Run(IniKey::Execute, false, &result), "");
  EXPECT_TRUE(result);
  EXPECT_FALSE(status.Visible());
  EXPECT_EQ(ScreenCursor(), crDefault);
}

TEST_F(ActionLists, ProgramsStartInKeyOrderUpToTheFirstGap) {
  Program("one.exe");
  Program("three.exe");
  // Execute2 is absent, so the list ends there and Execute3 does not run, although three.exe
  // exists.
  Ini("[Finally]\r\nExecute=(ApplicationDir)one.exe\r\nExecute3=(ApplicationDir)three.exe\r\n");
  EXPECT_EQ(Run(IniKey::Execute, false), "");
  EXPECT_TRUE(Ran("one.exe"));
  EXPECT_FALSE(Ran("three.exe", 300));
}

TEST_F(ActionLists, PlaceholderIsCaseSensitiveAndFailuresNameTheOperand) {
  Program("one.exe");
  Ini("[Finally]\r\nExecute=(applicationdir)one.exe\r\n");
  f.ShowStatus("busy");
  EXPECT_EQ(Run(IniKey::Execute, false),
            "无法启动服务或应用程序 \"(applicationdir)one.exe\"！");
  EXPECT_FALSE(status.Visible());
  EXPECT_EQ(ScreenCursor(), crDefault);
}

TEST_F(ActionLists, PlatformTags) {
  Program("nine.exe");
  Program("plain.exe");
  // With platform id 1 the second and third entries are passed over without an error, and the
  // untagged fourth still runs: an entry for another platform does not end the list as a gap does.
  Ini("[Step3]\r\nStartService=<Windows98>(ApplicationDir)nine.exe\r\n"
      "StartService2=<Windows2000>NoSuchServiceOnNine\r\n"
      "StartService3=<Other>whatever\r\n"
      "StartService4=(ApplicationDir)plain.exe\r\n");
  f.FPlatformId = 1;
  EXPECT_EQ(Run(IniKey::StartService, false), "");
  EXPECT_TRUE(Ran("nine.exe"));
  EXPECT_TRUE(Ran("plain.exe"));

  // The marker of the first half would otherwise make the last Ran return true at once.
  DeleteFileA((dir / "nine.exe.ran").c_str());
  Ini("[Step3]\r\nStartService=<Windows98>(ApplicationDir)nine.exe\r\n");
  f.FPlatformId = 2;
  EXPECT_EQ(Run(IniKey::StartService, false), "");
  EXPECT_FALSE(Ran("nine.exe", 300));
}

TEST_F(ActionLists, StoppingAWindowMinimisesItAndAMissingOneFails) {
  const std::string caption = "SetupTests window " + std::to_string(GetCurrentProcessId());
  HWND window = CreateWindowA("STATIC", caption.c_str(), WS_OVERLAPPEDWINDOW | WS_VISIBLE, 10,
                              10, 200, 100, nullptr, nullptr, nullptr, nullptr);
  Ini("[Prepare]\r\nStopService=" + caption + "\r\n");
  bool result = false;
  EXPECT_EQ(Run(IniKey::StopService, true, &result), "");
  EXPECT_TRUE(result);
  EXPECT_TRUE(IsIconic(window));
  DestroyWindow(window);

  Ini("[Prepare]\r\nStopService=" + caption + "\r\n");
  EXPECT_EQ(Run(IniKey::StopService, true), "无法停止服务或应用程序 \"" + caption + "\"！");
}

TEST_F(ActionLists, RunningServiceStopsOnlyWithConsent) {
  f.FPlatformId = 2;
  TTestServiceCleanup services;
  const std::string first = services.NewName("StopA"), second = services.NewName("StopB");
  for (const auto& name : {first, second}) {
    TInstallEngine creator{ui};
    TStringList block;
    block.Lines = {"CreateService=" + name, "DisplayName=" + name, "DesiredAccess=SERVICE_ALL_ACCESS",
                   "ServiceType=SERVICE_WIN32_OWN_PROCESS", "StartType=SERVICE_DEMAND_START",
                   "ErrorControl=SERVICE_ERROR_NORMAL", "Path=" + TestServiceProgram(),
                   "", "", "", "", ""};
    creator.ParseScriptLine(block[0]);
    int32_t index = 0;
    creator.FTimings = TTimings::None();
    creator.CreateServiceCmd(block, index);
  }
  for (const auto& name : {first, second}) ASSERT_TRUE(StartTestService(name)) << name;
  // NotInstalled neither asks nor fails when stopping: the accepted run below ends with true and
  // two boxes for three entries. Starting such a service is an error, as the end of the test
  // shows.
  Ini("[Prepare]\r\nStopService=<Windows2000>" + first + "\r\nStopService2=<Windows2000>" +
      second + "\r\nStopService3=<Windows2000>NotInstalled\r\n");
  {
    // Declined: the list returns false at once, without a message, and the service runs on.
    TBoxAnswerer answer(IDNO);
    bool result = true;
    EXPECT_EQ(Run(IniKey::StopService, true, &result), "");
    EXPECT_FALSE(result);
    EXPECT_EQ(answer.Texts(), std::vector<std::string>{
        "服务 \"" + first + "\" 正在运行，必须停止才能继续安装，是否要停止？"});
  }
  {
    // Two boxes also prove that the declined run stopped nothing: the first service has to be
    // still running to be asked about again.
    TBoxAnswerer answer(IDYES);
    bool result = false;
    EXPECT_EQ(Run(IniKey::StopService, true, &result), "");
    EXPECT_TRUE(result);
    EXPECT_EQ(answer.Texts().size(), 2u);
  }
  TServiceHandle manager(OpenSCManagerA(nullptr, nullptr, SC_MANAGER_CONNECT));
  for (const auto& name : {first, second}) {
    TServiceHandle service(OpenServiceA(manager.Get(), name.c_str(), SERVICE_QUERY_STATUS));
    // The engine's own waits are switched off by TTimings::None, so the stopped state is waited
    // for here.
    EXPECT_TRUE(WaitForServiceState(service.Get(), SERVICE_STOPPED)) << name;
  }
  EXPECT_FALSE(status.Visible());

  // The start direction starts them again; a service that is not installed fails after the
  // retries.
  Ini("[Step3]\r\nStartService=<Windows2000>" + first + "\r\n");
  EXPECT_EQ(Run(IniKey::StartService, false), "");
  // The space after the tag is kept as part of the name, so no such service is found and the
  // message quotes it with the space.
  Ini("[Step3]\r\nStartService=<Windows2000> " + first + "\r\n");
  EXPECT_EQ(Run(IniKey::StartService, false), "无法启动服务或应用程序 \" " + first + "\"！");
}

}  // namespace
