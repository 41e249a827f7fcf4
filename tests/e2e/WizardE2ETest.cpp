// The real Setup.exe, copied into a package folder of its own per test, started as a user
// would start it and worked from outside through its windows.
#include <gtest/gtest.h>

#include "RegTestKey.h"
#include "TempDir.h"
#include "ProgramRun.h"
#include "TestServices.h"
#include "UiDriver.h"

namespace {

const char kPrefix[] = "Tavrick Installer - ";

// A package: Setup.exe beside a Resource folder, started and, at the end, ended.
class Package : public testing::Test {
protected:
  Package() {
    CreateDirectoryA((dir / "Resource").c_str(), nullptr);
    CopyFileA((TestProgramFolder() + "Setup.exe").c_str(), (dir / "Setup.exe").c_str(), FALSE);
  }

  void Write(const std::string& name, const std::string& bytes) { WriteBytes(dir / name, bytes); }

  // Starts Setup.exe and waits for its window.
  HWND Start() {
    if (!process.Start(dir / "Setup.exe", dir.Path())) {
      ADD_FAILURE() << "cannot start Setup.exe";
      return nullptr;
    }
    HWND top = ui::WaitTop(kPrefix, 30000, process.Id());
    EXPECT_NE(top, nullptr) << "no wizard window";
    return top;
  }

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
    HWND cancel = ui::FindControl(top, "Button", "取消(&C)");
    ASSERT_NE(cancel, nullptr);
    ui::Click(cancel);
    ASSERT_TRUE(process.WaitExit());
    DWORD code = 1;
    GetExitCodeProcess(process.Handle(), &code);
    EXPECT_EQ(code, 0u);
  }

  TempDir dir;
  TProgramRun process;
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

  EXPECT_EQ(ui::Text(top), "Tavrick Installer - 示例软件 2.0");
  RECT client;
  GetClientRect(top, &client);
  EXPECT_EQ(client.right, 596);
  EXPECT_EQ(client.bottom, 367);
  EXPECT_EQ(At(top, 394, 20).text, "示例公司");
  EXPECT_EQ(At(top, 11, 16).text, "欢迎");
  EXPECT_EQ(At(top, kPanelLeft + 33, kPanelTop + 12).text, "许可协议");
  EXPECT_EQ(At(top, kPanelLeft + 33, kPanelTop + 245).text, "同意吗");
  // The file as it stands, every line end made CR LF.
  EXPECT_EQ(At(top, kPanelLeft + 8, kPanelTop + 32).text, "第一行\r\n第二行\r\nthird\r\n");
  ui::Control next = At(top, 360, 333);
  EXPECT_EQ(next.text, "下一步(&N)");
  EXPECT_TRUE(next.enabled);
  EXPECT_EQ(GetWindowLongPtrA(next.hwnd, GWL_STYLE) & 0x0F, BS_DEFPUSHBUTTON);

  ui::Click(next.hwnd);
  ASSERT_TRUE(WaitNextCaption(top, "安装(&S)"));
  ui::Control edit = At(top, kPanelLeft + 130, kPanelTop + 217);
  EXPECT_EQ(edit.text, "C:\\示例\\App");
  EXPECT_TRUE(edit.enabled);
  EXPECT_TRUE(At(top, kPanelLeft + 502, kPanelTop + 214).enabled);
  EXPECT_EQ(At(top, kPanelLeft + 8, kPanelTop + 32).text, "提示");
  ui::Control group = At(top, kPanelLeft + 130, kPanelTop + 242);
  ui::Control desktop = At(top, kPanelLeft + 300, kPanelTop + 244);
  EXPECT_EQ(group.text, "程序组");
  EXPECT_TRUE(group.enabled);
  EXPECT_EQ(group.checked, BST_CHECKED);
  EXPECT_EQ(desktop.text, "桌面");
  EXPECT_FALSE(desktop.enabled);
  EXPECT_EQ(desktop.checked, BST_UNCHECKED);
  EXPECT_EQ(ui::FindControl(top, "", "许可协议"), nullptr) << "the license page is hidden";

  CancelAndExpectExit(top);
}

TEST_F(Package, WithoutInterfaceFileEverythingIsEmptyAndOnlyCancelLeads) {
  HWND top = Start();
  ASSERT_NE(top, nullptr);
  EXPECT_EQ(ui::Text(top), "Tavrick Installer - ");
  EXPECT_EQ(At(top, kPanelLeft + 8, kPanelTop + 32).text, "");
  ui::Click(ui::FindControl(top, "Button", "下一步(&N)"));
  ASSERT_TRUE(WaitNextCaption(top, "安装(&S)"));
  ui::Control install = At(top, 360, 333);
  EXPECT_FALSE(install.enabled);
  ui::Control edit = At(top, kPanelLeft + 130, kPanelTop + 217);
  EXPECT_EQ(edit.text, "");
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
  ui::Click(ui::FindControl(top, "Button", "下一步(&N)"));

  HWND box = nullptr;
  ASSERT_TRUE(ui::WaitFor([&] { return (box = ui::FindMessageBox(process.Id())); }));
  EXPECT_EQ(ui::MessageBoxText(box), "Invalid data type for 'Dir'");
  ui::AnswerMessageBox(box, IDOK);
  ASSERT_TRUE(ui::WaitFor([&] { return ui::FindMessageBox(process.Id()) == nullptr; }));

  // The page was filled up to the lookup: captions set, license page still on screen.
  EXPECT_NE(ui::FindControl(top, "", "许可协议"), nullptr);
  EXPECT_NE(ui::FindControl(top, "Button", "下一步(&N)"), nullptr);
  EXPECT_EQ(ui::FindControl(top, "Button", "程序组"), nullptr) << "page 2 is still hidden";
  CancelAndExpectExit(top);
}

TEST_F(Package, ErrorBeforeTheMessageLoopIsShownAndEndsTheProgram) {
  // The real start-up where the system refuses the wizard's panels: the form cannot be made.
  Write("Resource\\interface.ini", "[Info]\r\nCaption=示例\r\nWelcome=欢迎\r\n");
  const std::string program = dir / "RefusedWindowSetup.exe";
  CopyFileA((TestProgramFolder() + "RefusedWindowSetup.exe").c_str(), program.c_str(), FALSE);
  ASSERT_TRUE(process.Start(program, dir.Path()));

  HWND box = nullptr;
  ASSERT_TRUE(ui::WaitFor([&] { return (box = ui::FindMessageBox(process.Id())); }, 30000));
  // The error box of the application's handler: its title and one OK button.
  EXPECT_EQ(ui::Text(box), "错误");
  EXPECT_EQ(ui::MessageBoxText(box), "Cannot create window");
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

}  // namespace
