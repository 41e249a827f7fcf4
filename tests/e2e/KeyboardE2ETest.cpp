// The real Setup.exe worked with the keyboard alone: real key presses (SendInput) reach the
// wizard as the foreground window. Tab and Shift+Tab go round every enabled control of a page
// in reading order, Enter presses the default button, and Esc in the license and tips boxes
// loses neither a page nor the folder typed.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "FileUtils.h"
#include "SetupPackage.h"

namespace {

using namespace e2e;

class Keyboard : public TSetupPackage {
protected:
  // Starts the wizard and waits until it is the foreground window with a focused control.
  HWND StartFocused() {
    HWND top = Start();
    if (top == nullptr) return nullptr;
    SetForegroundWindow(top);
    EXPECT_TRUE(ui::WaitFor([&] {
      return GetForegroundWindow() == top && ui::FocusOf(top) != nullptr;
    })) << "the wizard has no keyboard focus";
    return top;
  }

  // Presses the key and waits until the focus has moved; returns where it is then (where it
  // was when it stays: a key that should move it fails the test after a generous wait).
  HWND Move(HWND top, WORD key, bool shift = false) {
    const HWND from = ui::FocusOf(top);
    ui::PressKey(key, shift);
    HWND to = from;
    ui::WaitFor([&] { return (to = ui::FocusOf(top)) != from; }, 5000);
    return to;
  }

  // Tab, or Shift+Tab, pressed until the focus is back where it started or stays: the
  // controls it went through, beginning with the one that had the focus.
  std::vector<HWND> Round(HWND top, bool shift) {
    std::vector<HWND> seen{ui::FocusOf(top)};
    for (int i = 0; i < 12; ++i) {
      const HWND next = Move(top, VK_TAB, shift);
      if (next == seen.front() || next == seen.back()) break;
      seen.push_back(next);
    }
    return seen;
  }

  // The visible control of that class and text.
  HWND Control(HWND top, const std::string& cls, const std::string& text) {
    HWND found = ui::FindControl(top, cls, text);
    EXPECT_NE(found, nullptr) << cls << " \"" << text << "\"";
    return found;
  }

  void ExpectRounds(const std::string& step2, bool selectable, bool group, bool desktop,
                    WORD pressOnCancel);

  void WriteTexts() {
    Write("Resource\\license.txt", "许可协议正文\r\n第二行\r\n");
    Write("Resource\\tips.txt", "安装说明\r\n");
  }
};

std::vector<HWND> Reversed(std::vector<HWND> order) {
  // The same round the other way, from the same control.
  if (order.size() > 1) std::reverse(order.begin() + 1, order.end());
  return order;
}

// The rounds of Tab and Shift+Tab on both pages of a wizard whose [Step2] is step2, with the
// folder box and Browse, and each check box, enabled or not; then the key pressOnCancel on
// Cancel, which presses it (Enter too: a focused button, not the default one).
void Keyboard::ExpectRounds(const std::string& step2, bool selectable, bool group, bool desktop,
                            WORD pressOnCancel) {
  WriteTexts();
  Write("Resource\\interface.ini",
        "[Info]\r\nCaption=键盘\r\n[Step1]\r\nLicenseFile=Resource\\license.txt\r\n"
        "[Step2]\r\nTipsFile=Resource\\tips.txt\r\nDefaultDir=C:\\Keyboard\r\n"
        "CheckProGroupCaption=程序组\r\nCheckDesktopCaption=桌面\r\n" + step2);
  HWND top = StartFocused();
  ASSERT_NE(top, nullptr);

  // The license page: the license text first, then Next and Cancel.
  const HWND license = Control(top, "Edit", "许可协议正文\r\n第二行\r\n");
  const HWND next = Control(top, "Button", kNext);
  const HWND cancel = Control(top, "Button", kCancel);
  EXPECT_EQ(ui::FocusOf(top), license) << "the first control has the focus";
  const std::vector<HWND> page1 = {license, next, cancel};
  EXPECT_EQ(Round(top, false), page1);
  EXPECT_EQ(Round(top, true), Reversed(page1));

  // Enter in the license text presses the default button, Next; the focus goes to the
  // destination page's first control.
  ui::PressKey(VK_RETURN);
  ASSERT_TRUE(ui::WaitFor([&] { return ui::FindControl(top, "Button", kInstall) != nullptr; }));
  const HWND tips = Control(top, "Edit", "安装说明\r\n");
  EXPECT_TRUE(ui::WaitFor([&] { return ui::FocusOf(top) == tips; }));
  std::vector<HWND> page2 = {tips};
  if (selectable) {
    page2.push_back(Control(top, "Edit", "C:\\Keyboard"));
    page2.push_back(Control(top, "Button", kBrowse));
  }
  if (group) page2.push_back(Control(top, "Button", "程序组"));
  if (desktop) page2.push_back(Control(top, "Button", "桌面"));
  page2.push_back(Control(top, "Button", kInstall));
  page2.push_back(cancel);
  EXPECT_EQ(Round(top, false), page2);
  EXPECT_EQ(Round(top, true), Reversed(page2));

  // Shift+Tab onto Cancel (the last control) and the key: the program ends.
  EXPECT_EQ(Move(top, VK_TAB, true), cancel);
  ui::PressKey(pressOnCancel);
  EXPECT_TRUE(process.WaitExit());
  EXPECT_FALSE(DirectoryExists("C:\\Keyboard"));
}

TEST_F(Keyboard, TabGoesRoundEveryControlWhenAllAreEnabled) {
  ExpectRounds("SelectDirEnabled=True\r\nProGroupShutCut=(ApplicationDir)a.exe\r\n"
               "DesktopShutCut=(ApplicationDir)a.exe\r\n",
               true, true, true, VK_SPACE);
}

TEST_F(Keyboard, TabPassesOverDisabledControls) {
  ExpectRounds("DesktopShutCut=(ApplicationDir)a.exe\r\n", false, false, true, VK_RETURN);
}

TEST_F(Keyboard, EscKeepsThePagesAndTheTypedFolderAndEnterInstallsThere) {
  WriteTexts();
  CreateDirectoryA((dir / "files").c_str(), nullptr);
  Write("files\\app.txt", "app");
  Write("Resource\\interface.ini",
        "[Info]\r\nCaption=键盘\r\n[Step1]\r\nLicense=许可协议\r\nLicenseFile=Resource\\license.txt\r\n"
        "[Step2]\r\nTip=说明\r\nTipsFile=Resource\\tips.txt\r\nSelectDirEnabled=True\r\n"
        "DefaultDir=" + (dir / "proposed") + "\r\n");
  Write("Resource\\Setup.inf",
        "SourceDir=(SourceDir)files\r\nCreateDir=(ApplicationDir)doc\r\n"
        "CreateFile=(ApplicationDir)doc\\app.txt\r\n");
  HWND top = StartFocused();
  ASSERT_NE(top, nullptr);

  // Esc in the license text: the page, its texts and the focus stay.
  const HWND license = Control(top, "Edit", "许可协议正文\r\n第二行\r\n");
  ASSERT_EQ(ui::FocusOf(top), license);
  ui::PressKey(VK_ESCAPE);
  ui::PressKey(VK_ESCAPE);
  // The next key is handled after the Esc presses: when it has moved the focus, they are done.
  ASSERT_NE(Move(top, VK_TAB), license);
  EXPECT_TRUE(IsWindowVisible(license));
  EXPECT_NE(ui::FindControl(top, "Static", "许可协议"), nullptr);
  EXPECT_EQ(ui::Text(license), W936("许可协议正文\r\n第二行\r\n"));
  Move(top, VK_TAB, true);
  ASSERT_EQ(ui::FocusOf(top), license);

  // Enter from the license text: the destination page; Esc in the tips text keeps it.
  ui::PressKey(VK_RETURN);
  ASSERT_TRUE(ui::WaitFor([&] { return ui::FindControl(top, "Button", kInstall) != nullptr; }));
  const HWND tips = Control(top, "Edit", "安装说明\r\n");
  ASSERT_TRUE(ui::WaitFor([&] { return ui::FocusOf(top) == tips; }));
  ui::PressKey(VK_ESCAPE);

  // Tab into the folder box selects its text; typing replaces it; Esc there keeps it.
  const HWND folder = Control(top, "Edit", dir / "proposed");
  ASSERT_EQ(Move(top, VK_TAB), folder);
  const std::string chosen = dir / "chosen";
  ui::TypeText(chosen);
  ASSERT_TRUE(ui::WaitFor([&] { return ui::Text(folder) == W936(chosen); })) << Utf8Of(ui::Text(folder));
  ui::PressKey(VK_ESCAPE);
  ASSERT_EQ(Move(top, VK_TAB, true), tips);
  ui::PressKey(VK_ESCAPE);
  EXPECT_TRUE(IsWindowVisible(tips));
  EXPECT_TRUE(IsWindowVisible(folder));
  EXPECT_NE(ui::FindControl(top, "Static", "说明"), nullptr);
  EXPECT_EQ(ui::Text(folder), W936(chosen));

  // Enter from the tips text presses Install: the installation goes into the typed folder.
  ui::PressKey(VK_RETURN);
  ASSERT_TRUE(ui::WaitFor([&] { return ui::FindControl(top, "Button", kFinish) != nullptr; },
                          kButtonWaitMs))
      << "box: " << ShownBox(process.Id());
  EXPECT_EQ(ReadBytes(chosen + "\\doc\\app.txt"), "app");
  EXPECT_TRUE(FileExists(chosen + "\\Uninst.log"));
  EXPECT_FALSE(DirectoryExists(dir / "proposed"));
  Press(top, kFinish);
  EXPECT_TRUE(process.WaitExit());
}

}  // namespace
