// The real Setup.exe, copied into a package folder of its own per test, started as a user
// would start it and worked from outside through its windows.
#include <gtest/gtest.h>

#include "RegTestKey.h"
#include "SetupPackage.h"

namespace {

using namespace e2e;

// A package: Setup.exe beside a Resource folder, started and, at the end, ended.
class Package : public TSetupPackage {
protected:
  // The visible control at that place of the window's client area.
  ui::Control At(HWND top, int left, int top_) {
    for (const ui::Control& c : ui::Controls(top)) {
      if (c.visible && c.rect.left == left && c.rect.top == top_) return c;
    }
    ADD_FAILURE() << "no visible control at " << left << "," << top_;
    return ui::Control{};
  }

  bool WaitNextCaption(HWND top, const std::string& caption) {
    return ui::WaitFor([&] { return ui::FindControl(top, "Button", caption) != nullptr; });
  }

  // Cancel ends the program at once, without a question.
  void CancelAndExpectExit(HWND top) {
    HWND cancel = ui::FindControl(top, "Button", kCancel);
    ASSERT_NE(cancel, nullptr);
    ui::Click(cancel);
    ASSERT_TRUE(process.WaitExit());
    DWORD code = 1;
    GetExitCodeProcess(process.Handle(), &code);
    EXPECT_EQ(code, 0u);
  }
};

// Places within the form's client area: panels at (3,56) plus the control's own place.
constexpr int kPanelLeft = 3, kPanelTop = 56;

TEST_F(Package, LicensePageThenDestinationPageThenCancel) {
  Write("Resource\\interface.ini",
        "[Info]\r\nCaption=示例软件 2.0\r\nWelcome=欢迎\r\nSource=示例公司\r\n"
        "[Step1]\r\nLicense=许可协议\r\nAgreement=同意吗\r\nLicenseFile=docs\\license.txt\r\n"
        "[Step2]\r\nTip=说明\r\nTipsFile=docs\\tips.txt\r\nDirCaption=目录:\r\n"
        "DefaultDir=   C:\\示例\\App   \r\nSelectDirEnabled=True\r\n"
        "CheckProGroupCaption=程序组\r\nCheckDesktopCaption=桌面\r\n"
        "ProGroupShutCut=(ApplicationDir)a.exe\r\n");
  CreateDirectoryA((dir / "docs").c_str(), nullptr);
  Write("docs\\license.txt", "第一行\n第二行\rthird\r\n");
  Write("docs\\tips.txt", "提示");
  HWND top = Start();
  ASSERT_NE(top, nullptr);

  EXPECT_EQ(ui::Text(top), W936(std::string(kPrefix) + "示例软件 2.0"));
  RECT client;
  GetClientRect(top, &client);
  EXPECT_EQ(client.right, 596);
  EXPECT_EQ(client.bottom, 367);
  EXPECT_EQ(At(top, 394, 20).text, W936("示例公司"));
  EXPECT_EQ(At(top, 11, 16).text, W936("欢迎"));
  EXPECT_EQ(At(top, kPanelLeft + 33, kPanelTop + 12).text, W936("许可协议"));
  EXPECT_EQ(At(top, kPanelLeft + 33, kPanelTop + 245).text, W936("同意吗"));
  // The file as it stands, every line end made CR LF.
  EXPECT_EQ(At(top, kPanelLeft + 8, kPanelTop + 32).text, W936("第一行\r\n第二行\r\nthird\r\n"));
  ui::Control next = At(top, 360, 333);
  EXPECT_EQ(next.text, W936(kNext));
  EXPECT_TRUE(next.enabled);
  EXPECT_EQ(GetWindowLongPtrA(next.hwnd, GWL_STYLE) & 0x0F, BS_DEFPUSHBUTTON);

  ui::Click(next.hwnd);
  ASSERT_TRUE(WaitNextCaption(top, kInstall));
  ui::Control edit = At(top, kPanelLeft + 130, kPanelTop + 217);
  EXPECT_EQ(edit.text, W936("C:\\示例\\App"));
  EXPECT_TRUE(edit.enabled);
  EXPECT_TRUE(At(top, kPanelLeft + 502, kPanelTop + 214).enabled);
  EXPECT_EQ(At(top, kPanelLeft + 8, kPanelTop + 32).text, W936("提示"));
  ui::Control group = At(top, kPanelLeft + 130, kPanelTop + 242);
  ui::Control desktop = At(top, kPanelLeft + 300, kPanelTop + 244);
  EXPECT_EQ(group.text, W936("程序组"));
  EXPECT_TRUE(group.enabled);
  EXPECT_EQ(group.checked, BST_CHECKED);
  EXPECT_EQ(desktop.text, W936("桌面"));
  EXPECT_FALSE(desktop.enabled);
  EXPECT_EQ(desktop.checked, BST_UNCHECKED);
  EXPECT_EQ(ui::FindControl(top, "", "许可协议"), nullptr) << "the license page is hidden";

  CancelAndExpectExit(top);
}

TEST_F(Package, WithoutInterfaceFileEverythingIsEmptyAndOnlyCancelLeads) {
  HWND top = Start();
  ASSERT_NE(top, nullptr);
  EXPECT_EQ(ui::Text(top), W936(kPrefix));
  EXPECT_EQ(At(top, kPanelLeft + 8, kPanelTop + 32).text, W936(""));
  ui::Click(ui::FindControl(top, "Button", kNext));
  ASSERT_TRUE(WaitNextCaption(top, kInstall));
  ui::Control install = At(top, 360, 333);
  EXPECT_FALSE(install.enabled);
  ui::Control edit = At(top, kPanelLeft + 130, kPanelTop + 217);
  EXPECT_EQ(edit.text, W936(""));
  EXPECT_FALSE(edit.enabled);
  EXPECT_FALSE(At(top, kPanelLeft + 130, kPanelTop + 242).enabled);
  CancelAndExpectExit(top);
}

TEST_F(Package, RegistryValueOfWrongTypeIsReportedAndThePressStopsThere) {
  TRegTestKey key;
  WriteRaw(HKEY_CURRENT_USER, key.Path(), "Dir", REG_DWORD, std::string("\x01\0\0\0", 4));
  Write("Resource\\interface.ini",
        "[Step1]\r\nLicense=许可协议\r\n[Step2]\r\nCheckProGroupCaption=程序组\r\n"
        "CheckKey=HKEY_CURRENT_USER\\" + key.Path() + ":Dir\r\nDefaultDir=C:\\App\r\n");
  HWND top = Start();
  ASSERT_NE(top, nullptr);
  ui::Click(ui::FindControl(top, "Button", kNext));

  HWND box = nullptr;
  ASSERT_TRUE(ui::WaitFor([&] { return (box = ui::FindMessageBox(process.Id())); }));
  EXPECT_EQ(ui::MessageBoxText(box), W936("Invalid data type for 'Dir'"));
  ui::AnswerMessageBox(box, IDOK);
  ASSERT_TRUE(ui::WaitFor([&] { return ui::FindMessageBox(process.Id()) == nullptr; }));

  // The page was filled up to the lookup: captions set, license page still on screen.
  EXPECT_NE(ui::FindControl(top, "", "许可协议"), nullptr);
  EXPECT_NE(ui::FindControl(top, "Button", kNext), nullptr);
  EXPECT_EQ(ui::FindControl(top, "Button", "程序组"), nullptr) << "page 2 is still hidden";
  CancelAndExpectExit(top);
}

TEST_F(Package, ErrorBeforeTheMessageLoopIsShownAndEndsTheProgram) {
  // The real start-up where the system refuses the wizard's panels: the form cannot be made.
  Write("Resource\\interface.ini", "[Info]\r\nCaption=示例\r\nWelcome=欢迎\r\n");
  const std::string program = dir / "RefusedWindowSetup.exe";
  package.CopyProgram("RefusedWindowSetup.exe", "RefusedWindowSetup.exe");
  ASSERT_TRUE(process.Start(program, dir.Path()));

  HWND box = nullptr;
  ASSERT_TRUE(ui::WaitFor([&] { return (box = ui::FindMessageBox(process.Id())); }, 30000));
  // The error box of the application's handler: its title and one OK button.
  EXPECT_EQ(ui::Text(box), W936("错误"));
  EXPECT_EQ(ui::MessageBoxText(box), W936("Cannot create window"));
  EXPECT_NE(GetDlgItem(box, IDOK), nullptr);
  EXPECT_EQ(GetDlgItem(box, IDNO), nullptr);
  EXPECT_EQ(ui::FindTop(kPrefix, process.Id()), nullptr) << "no half-made wizard on screen";
  EXPECT_FALSE(process.WaitExit(0)) << "the program waits for the answer";

  ui::AnswerMessageBox(box, IDOK);
  ASSERT_TRUE(process.WaitExit());
  DWORD code = 0;
  GetExitCodeProcess(process.Handle(), &code);
  EXPECT_EQ(code, 1u);
}

// Each refused destination is named with its reason before anything is stopped or made; the
// page stays as it was, and the next Install press with a good folder installs there.
TEST_F(Package, RefusedDestinationsShowTheirMessageAndCreateNothing) {
  TTestServiceCleanup services;
  const std::string service = services.NewName("Dest");
  const std::string program = "a-service-program-of-a-long-name.exe";  // 36 characters
  CreateDirectoryA((dir / "files").c_str(), nullptr);
  Write("files\\app.txt", "app");
  Write("Resource\\interface.ini", "[Info]\r\nCaption=目录\r\n[Step2]\r\nSelectDirEnabled=True\r\n"
                                   "DefaultDir=" + (dir / "ok") + "\r\n");
  Write("Resource\\Setup.inf",
        "SourceDir=(SourceDir)files\r\nCreateDir=(ApplicationDir)bin\r\n"
        "CreateFile=(ApplicationDir)bin\\app.txt\r\nCreateService=" + service + "\r\n"
        "DisplayName=" + service + "\r\nDesiredAccess=SERVICE_ALL_ACCESS\r\n"
        "ServiceType=SERVICE_WIN32_OWN_PROCESS\r\nStartType=SERVICE_DEMAND_START\r\n"
        "ErrorControl=SERVICE_ERROR_NORMAL\r\n"
        "BinaryPath=\"(ApplicationDir)bin\\" + program + "\" -run\r\n\r\n\r\n\r\n\r\n\r\n");
  HWND top = Start();
  ASSERT_NE(top, nullptr);
  ui::Click(ui::FindControl(top, "Button", kNext));
  ASSERT_TRUE(WaitNextCaption(top, kInstall));
  const HWND edit = At(top, kPanelLeft + 130, kPanelTop + 217).hwnd;
  const HWND install = At(top, 360, 333).hwnd;

  // A folder whose service program path ("folder\bin\" + program) is one character too long.
  std::string longFolder = dir / "long-";
  while (longFolder.size() + 5 + program.size() < 260) longFolder += "x";
  const std::string tooLongPath = longFolder + "\\bin\\" + program;
  const struct {
    std::string folder, message, untouched;
  } cases[] = {
      {"Tavrick Demo",
       "安装目录 \"Tavrick Demo\" 不是完整的路径, 请以盘符 (如 C:\\) 或网络共享 (如 "
       "\\\\服务器\\共享) 开头!",
       dir / "Tavrick Demo"},
      {"C:\\", "不能直接安装到根目录 \"C:\\\", 请在其下选择或新建一个目录!", "C:\\Uninst.log"},
      {dir / "a|b", "安装目录 \"" + (dir / "a|b") + "\" 中有文件名不能使用的字符 \"|\", 请修改!",
       dir / "a"},
      {dir / "up\\..\\x",
       "安装目录 \"" + (dir / "up\\..\\x") +
           "\" 中的 \"..\" 不能作为目录名: 目录名不能是 . 或 .., 也不能以点或空格结尾!",
       dir / "up"},
      {longFolder,
       "安装目录太长: 安装时要创建的 \"" + tooLongPath +
           "\" 超过了系统允许的长度, 请把安装目录缩短至少 1 个字符!",
       longFolder},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.folder);
    ui::SetText(edit, c.folder);
    ui::Click(install);
    HWND box = nullptr;
    ASSERT_TRUE(ui::WaitFor([&] { return (box = ui::FindMessageBox(process.Id())); }));
    EXPECT_EQ(ui::Text(box), W936("警告"));
    EXPECT_EQ(ui::MessageBoxText(box), W936(c.message));
    ui::AnswerMessageBox(box, IDOK);
    ASSERT_TRUE(ui::WaitFor([&] { return ui::FindMessageBox(process.Id()) == nullptr; }));
    // The page as it was: the folder as typed, Install ready for another try.
    EXPECT_EQ(ui::Text(edit), W936(c.folder));
    EXPECT_EQ(ui::Text(install), W936(kInstall));
    EXPECT_TRUE(IsWindowEnabled(install));
    EXPECT_EQ(GetFileAttributesA(c.untouched.c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(GetFileAttributesA((dir / "Uninst.log").c_str()), INVALID_FILE_ATTRIBUTES);
  }
  EXPECT_FALSE(ServiceExists(service)) << "the script did not run";

  // Emptied, the folder box leaves nothing to install: Install is disabled.
  ui::SetText(edit, "  ");
  EXPECT_TRUE(ui::WaitFor([&] { return !IsWindowEnabled(install); }));
  ui::SetText(edit, dir / "ok");
  ASSERT_TRUE(ui::WaitFor([&] { return IsWindowEnabled(install) != 0; }));
  ui::Click(install);
  ASSERT_TRUE(ui::WaitFor([&] { return ui::FindControl(top, "Button", kFinish) != nullptr; },
                          kButtonWaitMs))
      << "box: " << ShownBox(process.Id());
  EXPECT_EQ(ReadBytes(dir / "ok\\bin\\app.txt"), "app");
  EXPECT_NE(ReadBytes(dir / "ok\\Uninst.log"), "<missing>");
  ASSERT_TRUE(Press(top, kFinish));
  EXPECT_TRUE(process.WaitExit());
}

}  // namespace
