// The install and finish presses of the wizard in real windows, for a package of the test's
// own: the whole installation, the overwrite question, a failing script and the finish.
#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>

#include "BoxAnswerer.h"
#include "Button.h"
#include "CheckBox.h"
#include "FileUtils.h"
#include "InstCodes.h"
#include "Panel.h"
#include "Screen.h"
#include "ShellTestUtil.h"
#include "TempDir.h"
#include "TestServices.h"
#include "frmMain.h"
#include "frmStatus.h"

namespace {

class InstallPress : public testing::Test {
protected:
  InstallPress()
      : shellFolders(dir.Path()) {
    for (const char* sub : {"Resource", "files"}) {
      CreateDirectoryA((dir / sub).c_str(), nullptr);
    }
    CopyFileA((TestProgramFolder() + "MarkerApp.exe").c_str(), (dir / "files\\app.exe").c_str(),
              FALSE);
    app = dir / "dest\\";
    form.Engine().FTimings = TTimings::None();  // no fixed wait after a service stop
  }

  void Package(const std::string& ini, const std::string& script) {
    WriteBytes(dir / "Resource\\interface.ini", ini);
    WriteBytes(dir / "Resource\\Setup.inf", script);
  }
  std::string Ini(const std::string& extra = "") {
    return "[Info]\r\nCaption=Demo\r\n[Step2]\r\nDefaultDir=" + app +
           "\r\nProGroupShutCut=(ApplicationDir)app.exe\r\nProGroupShutCutName=Demo.lnk\r\n"
           "ProGroupDir=Demo Group\r\nDesktopShutCut=(ApplicationDir)app.exe\r\n"
           "DesktopShutCutName=Demo.lnk\r\n[Finally]\r\nExecute=(ApplicationDir)app.exe\r\n" +
           extra;
  }
  const std::string kScript =
      "SourceDir=(SourceDir)files\r\nCreateDir=(ApplicationDir)\r\n"
      "CreateFile=(ApplicationDir)app.exe\r\n";

  // Opens the wizard as Setup.exe of the package and goes to the destination page.
  void OpenAtDestination() {
    form.CreateForm(dir / "Setup.exe");
    form.ButtonNext->Click();
    ASSERT_EQ(form.FPage, 2);
  }
  // A user's press: through the window procedure, whose errors go to AppException.
  void Press() { SendMessageA(form.ButtonNext->Handle(), BM_CLICK, 0, 0); }

  TempDir dir;
  TRedirectedShellFolders shellFolders;
  std::string app;
  TFormInstaller form;
};

TEST_F(InstallPress, InstallsEverythingAndOffersFinish) {
  Package(Ini(), kScript);
  OpenAtDestination();
  {
    TBoxAnswerer boxes;
    Press();
    EXPECT_EQ(boxes.Texts(), std::vector<std::string>());
  }
  EXPECT_EQ(form.FPage, 3);
  EXPECT_EQ(form.ButtonNext->Caption(), "完成(&F)");
  EXPECT_FALSE(form.ButtonCancel->Enabled());
  EXPECT_TRUE(form.Panel2->Visible());
  EXPECT_FALSE(form.FormStatus()->Visible());
  EXPECT_EQ(ScreenCursor(), crDefault);

  const std::string group = dir / "Programs\\Demo Group\\";
  EXPECT_EQ(ReadBytes(app + "Uninst.log"),
            "CreateFile_PM=" + dir / "Desktop\\Demo.lnk\r\n" +
            "CreateFile_PM=" + group + "Demo.lnk\r\n" +
            "CreateFolder_PM=" + group + "\r\n" +
            "CreateFile=" + app + "app.exe\r\n" +
            "CreateDir=" + RemoveBackslash(app) + "\r\n");
  EXPECT_EQ(ReadLink(group + "Demo.lnk").path, app + "app.exe");
  EXPECT_EQ(ReadLink(dir / "Desktop\\Demo.lnk").workDir, app);
  // The final list started the installed program.
  EXPECT_TRUE(ui::WaitFor([&] { return FileExists(app + "app.exe.ran"); }));

  // Without a restart request the finish press closes the wizard.
  Press();
  EXPECT_EQ(form.FPage, 4);
  EXPECT_FALSE(form.Visible());
}

TEST_F(InstallPress, UncheckedShortcutsAreNotMade) {
  Package(Ini(), kScript);
  OpenAtDestination();
  form.chkProGroup->SetChecked(false);
  form.chkDesktop->SetChecked(false);
  {
    TBoxAnswerer boxes;
    Press();
    EXPECT_EQ(boxes.Texts(), std::vector<std::string>());
  }
  EXPECT_EQ(ReadBytes(app + "Uninst.log"),
            "CreateFile=" + app + "app.exe\r\nCreateDir=" + RemoveBackslash(app) + "\r\n");
  EXPECT_FALSE(FileExists(dir / "Desktop\\Demo.lnk"));
}

TEST_F(InstallPress, ExistingDestinationAskedEachTime) {
  Package(Ini(), kScript);
  CreateDirectoryA(app.c_str(), nullptr);
  OpenAtDestination();
  const std::string question = "目录 \"" + app + "\" 已经存在, 需要覆盖吗?";
  {
    TBoxAnswerer no(IDNO);
    Press();
    EXPECT_EQ(no.Texts(), std::vector<std::string>{question});
  }
  EXPECT_EQ(form.FPage, 2);
  EXPECT_EQ(form.ButtonNext->Caption(), "安装(&S)");
  EXPECT_TRUE(form.ButtonCancel->Enabled());
  EXPECT_FALSE(FileExists(app + "app.exe"));
  {
    TBoxAnswerer yes(IDYES);
    Press();
    EXPECT_EQ(yes.Texts(), std::vector<std::string>{question});
  }
  EXPECT_EQ(form.FPage, 3);
  EXPECT_TRUE(FileExists(app + "Uninst.log"));
}

TEST_F(InstallPress, WizardStaysDisabledWhileEachQuestionIsOpen) {
  // Two running services: the second question comes after the status window has been shown
  // (for the first stop), so the status window is the active window when it is asked.
  TTestServiceCleanup services;
  const std::string first = services.NewName("AskA"), second = services.NewName("AskB");
  for (const std::string& name : {first, second}) ASSERT_TRUE(StartNewTestService(name)) << name;
  Package(Ini("[Prepare]\r\nStopService=<Windows2000>" + first +
              "\r\nStopService2=<Windows2000>" + second + "\r\n"),
          kScript);
  OpenAtDestination();
  form.Show();
  // The clicks are real mouse clicks at the button's place on the screen: no window of a test
  // running beside this one may cover it.
  SetWindowPos(form.Handle(), HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  const HWND install = form.ButtonNext->Handle();

  // A user who answers Yes to every question and, while each is open, clicks Install.
  struct Seen {
    std::string text;
    bool wizardEnabled;
    int pageAfterClick;
    bool visibleAfterClick;
  };
  std::vector<Seen> seen;
  std::atomic<bool> pressed{false};
  TThread user([&] {
    while (!pressed) {
      HWND box = ui::FindMessageBox(GetCurrentProcessId());
      if (box == nullptr) {
        Sleep(20);
        continue;
      }
      Seen s{Cp936Of(ui::MessageBoxText(box)), IsWindowEnabled(form.Handle()) != 0, 0, false};
      ui::MouseClick(install);
      Sleep(1000);  // the box's own message loop would carry the click out by then
      s.pageAfterClick = form.FPage;
      s.visibleAfterClick = form.Visible();
      seen.push_back(s);
      ui::AnswerMessageBox(box, IDYES);
      ui::WaitFor([box] { return !IsWindow(box) || !IsWindowVisible(box); }, 5000);
    }
  });
  Press();
  pressed = true;
  user.join();

  auto question = [](const std::string& name) {
    return "服务 \"" + name + "\" 正在运行，必须停止才能继续安装，是否要停止？";
  };
  ASSERT_EQ(seen.size(), 2u);
  for (size_t i = 0; i < seen.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(seen[i].text, question(i == 0 ? first : second));
    EXPECT_FALSE(seen[i].wizardEnabled);
    EXPECT_EQ(seen[i].pageAfterClick, 3) << "the click ran the finish press";
    EXPECT_TRUE(seen[i].visibleAfterClick);
  }
  EXPECT_EQ(form.FPage, 3);
  EXPECT_EQ(form.ButtonNext->Caption(), "完成(&F)");
  EXPECT_TRUE(FileExists(app + "Uninst.log"));

  // Once answered the wizard is enabled again and the same click reaches it: it finishes.
  EXPECT_TRUE(IsWindowEnabled(form.Handle()));
  ui::MouseClick(install);
  EXPECT_TRUE(PumpUntil([&] { return !form.Visible(); }));
  EXPECT_EQ(form.FPage, 4);
}

TEST_F(InstallPress, ScriptErrorLeavesThePageAndNoRecord) {
  Package(Ini("Reboot=True\r\n"),
          kScript + "CreateFile=(ApplicationDir)missing\\x.dll\r\nCreateDir=(ApplicationDir)later\r\n");
  OpenAtDestination();
  {
    TBoxAnswerer ok(IDOK);
    Press();
    EXPECT_EQ(ok.Texts(), std::vector<std::string>{
        "无法复制文件 " + app + "missing\\x.dll, 是否要忽略此错误!"});
  }
  EXPECT_EQ(form.FPage, 3);
  EXPECT_EQ(form.ButtonNext->Caption(), "安装(&S)");
  EXPECT_TRUE(form.ButtonCancel->Enabled());
  EXPECT_FALSE(form.FormStatus()->Visible());
  EXPECT_EQ(ScreenCursor(), crDefault);
  EXPECT_TRUE(FileExists(app + "app.exe"));
  EXPECT_FALSE(FileExists(app + "Uninst.log"));
  EXPECT_FALSE(DirectoryExists(app + "later"));

  // The next press is the finish press: the restart question, answered No, closes.
  {
    TBoxAnswerer no(IDNO);
    Press();
    EXPECT_EQ(no.Texts(), std::vector<std::string>{"必须重新启动计算机才生效，确定要重启吗?"});
  }
  EXPECT_EQ(form.FPage, 4);
  EXPECT_FALSE(form.Visible());
}

}  // namespace
