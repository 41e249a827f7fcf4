// The wizard form in a real window, for a package folder of its own per test: layout,
// start-up, the license and destination pages, Browse, Cancel and the error handler.
#include <gtest/gtest.h>

#include <windows.h>

#include <imm.h>

#include <algorithm>
#include <cstdlib>
#include <functional>

#include "BoxAnswerer.h"
#include "Button.h"
#include "CheckBox.h"
#include "Edit.h"
#include "Errors.h"
#include "Handle.h"
#include "Label.h"
#include "Memo.h"
#include "Panel.h"
#include "TempDir.h"
#include "frmMain.h"
#include "frmStatus.h"

namespace {

// WM_GETFONT answers with a font handle that the control keeps, so nothing is freed here. If it
// answers null (the system font), GetObjectA fails and the zeroed structure comes back, which
// makes the callers' comparisons fail instead of reading garbage.
LOGFONTA FontOf(const TControl& control) {
  LOGFONTA lf = {};
  auto font = reinterpret_cast<HFONT>(SendMessageA(control.Handle(), WM_GETFONT, 0, 0));
  GetObjectA(font, sizeof lf, &lf);
  return lf;
}

// The pixels of a window's client area as the window has painted them, row by row.
std::vector<COLORREF> ClientPixels(HWND window) {
  RECT r = {};
  GetClientRect(window, &r);
  const int width = r.right, height = r.bottom;
  BITMAPINFO info = {};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = -height;  // top row first
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  void* bits = nullptr;
  // DCX_CACHE takes a plain DC from the system's cache even if the window class has a DC of its
  // own. Child windows are not clipped out, so a parent's pixels include the controls that lie on
  // it.
  HDC dc = GetDCEx(window, nullptr, DCX_CACHE);
  HDC memory = CreateCompatibleDC(dc);
  HBITMAP bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  HGDIOBJ old = SelectObject(memory, bitmap);
  BitBlt(memory, 0, 0, width, height, dc, 0, 0, SRCCOPY);
  // GDI may batch its calls. The section's memory is read directly below, so the BitBlt has to be
  // carried out first.
  GdiFlush();
  std::vector<COLORREF> pixels;
  const auto* p = static_cast<const uint8_t*>(bits);
  // A 32-bit row needs no padding, so one pointer can run through the whole bitmap. The bytes lie
  // as blue, green, red and one unused, hence p[2], p[1], p[0]. The pixel at (x, y) ends up at
  // index y * width + x.
  for (int i = 0; i < width * height; ++i, p += 4) pixels.push_back(RGB(p[2], p[1], p[0]));
  // A bitmap cannot be deleted properly while a DC holds it, so the old one goes back in first.
  SelectObject(memory, old);
  DeleteObject(bitmap);
  DeleteDC(memory);
  ReleaseDC(window, dc);
  return pixels;
}

// Sets one system colour for as long as it lives, then puts the old one back.
class TSysColor {
public:
  // FOld is read in the initialiser list, before the body changes the colour. SetSysColors acts on
  // the whole desktop session and not just this process, so an object of this class should live
  // briefly.
  TSysColor(int index, COLORREF color) : FIndex(index), FOld(GetSysColor(index)) {
    SetSysColors(1, &FIndex, &color);
  }
  ~TSysColor() { SetSysColors(1, &FIndex, &FOld); }
  // A copy would put the old colour back a second time, possibly while the first object still
  // needs its own.
  TSysColor(const TSysColor&) = delete;
  TSysColor& operator=(const TSysColor&) = delete;

private:
  int FIndex;
  COLORREF FOld;
};

// Each test gets a fresh object of this fixture, with an empty package folder and a form that has
// no window until Open. The usual order in a test is Ini and WriteBytes for the package's files,
// then Open, then Next for the destination page, with checks in between.
class Wizard : public testing::Test {
protected:
  // The members are built before this body runs, so the temporary folder is there to take the
  // sub-folder. No interface.ini is written: a test that does not call Ini runs without one.
  Wizard() { CreateDirectoryA((dir / "Resource").c_str(), nullptr); }
  // The texts are compared while the members still exist, so a failure lists the boxes that came
  // up. A test that passes its own checks still fails here if a box appeared that it did not
  // announce.
  ~Wizard() override {
    if (!expectBoxes) {
      EXPECT_EQ(boxes.Texts(), std::vector<std::string>()) << "unexpected boxes";
    }
  }

  // Call it before the form is created, since the texts of the first page are filled in during
  // CreateForm.
  void Ini(const std::string& text) { WriteBytes(dir / "Resource\\interface.ini", text); }
  // Creates the form as if Setup.exe ran from the package folder.
  void Open() { form.CreateForm(dir / "Setup.exe"); }
  // Goes through the button, so its enabled state, caption and handler are those a user meets. The
  // tests use it at most once for a form: after that the same button carries the install caption.
  void Next() { form.ButtonNext->Click(); }
  // The order of these members matters. They are destroyed from the last to the first, so the form
  // goes while the box answerer and the package folder still exist.
  TempDir dir;
  TBoxAnswerer boxes;
  bool expectBoxes = false;
  TFormInstaller form;
};

// Like Wizard, for tests where message boxes are expected.
class WizardErrors : public Wizard {
protected:
  // Runs after the base class has set the flag to false, so this value stays. It merely turns off
  // the check in the base destructor; the tests have to count and compare the boxes themselves.
  WizardErrors() { expectBoxes = true; }
};

TEST_F(Wizard, LayoutAsDesigned) {
  Open();
  EXPECT_EQ(form.ClientWidth(), 596);
  EXPECT_EQ(form.ClientHeight(), 367);
  const LONG_PTR style = GetWindowLongPtrA(form.Handle(), GWL_STYLE);
  // None of the four bits may be set: no system menu, no sizing border, no minimise or maximise
  // box.
  EXPECT_EQ(style & (WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX), 0);
  struct Place {
    const char* name;
    const TControl* control;
    int left, top, width, height;
  };
  // Positions are relative to the parent, so LabelLicense at 33, 12 is measured inside Panel1.
  // Panel1 and Panel2 have the same rectangle and take turns as the two pages. From top to bottom
  // the band ends at 49, the pages run from 56 to 323 and the buttons from 333 to 358, within a
  // client height of 367.
  const Place places[] = {
      {"Panel3", form.Panel3.get(), 0, 0, 596, 49},
      {"LabelSource", form.LabelSource.get(), 394, 20, 191, 12},
      {"Panel1", form.Panel1.get(), 3, 56, 589, 267},
      {"LabelLicense", form.LabelLicense.get(), 33, 12, 464, 13},
      {"MemoLicense", form.MemoLicense.get(), 8, 32, 574, 207},
      {"LabelAgreement", form.LabelAgreement.get(), 33, 245, 472, 13},
      {"Panel2", form.Panel2.get(), 3, 56, 589, 267},
      {"LabelTip", form.LabelTip.get(), 33, 12, 464, 12},
      {"MemoTips", form.MemoTips.get(), 8, 32, 574, 175},
      {"LabelDefaultDir", form.LabelDefaultDir.get(), 33, 221, 92, 13},
      {"EditDestPath", form.EditDestPath.get(), 130, 217, 364, 20},
      {"ButtonSetDir", form.ButtonSetDir.get(), 502, 214, 75, 25},
      {"chkProGroup", form.chkProGroup.get(), 130, 242, 145, 17},
      {"chkDesktop", form.chkDesktop.get(), 300, 244, 137, 17},
      {"ButtonNext", form.ButtonNext.get(), 360, 333, 75, 25},
      {"ButtonCancel", form.ButtonCancel.get(), 448, 333, 75, 25},
  };
  for (const Place& p : places) {
    EXPECT_EQ(p.control->Left(), p.left) << p.name;
    EXPECT_EQ(p.control->Top(), p.top) << p.name;
    EXPECT_EQ(p.control->Width(), p.width) << p.name;
    EXPECT_EQ(p.control->Height(), p.height) << p.name;
  }
  EXPECT_EQ(form.LabelWelcome->Left(), 11);
  EXPECT_EQ(form.LabelWelcome->Top(), 16);

  // Fonts and colours.
  EXPECT_STREQ(FontOf(form).lfFaceName, "宋体");
  // A negative lfHeight gives the character height in pixels. At 96 dots per inch, -12 is a
  // 9-point font (9 * 96 / 72 = 12) and the -16 below is 12 points.
  EXPECT_EQ(FontOf(form).lfHeight, -12);
  EXPECT_STREQ(FontOf(*form.LabelWelcome).lfFaceName, "黑体");
  EXPECT_EQ(FontOf(*form.LabelWelcome).lfHeight, -16);
  EXPECT_STREQ(FontOf(*form.MemoLicense).lfFaceName, "宋体");
  // Compared with the current system colour and not a fixed value, because the colour differs
  // between systems and schemes.
  EXPECT_EQ(form.Panel3->Color(), GetSysColor(COLOR_CAPTIONTEXT));
  EXPECT_EQ(form.Panel3->BevelOuter(), bvNone);
  EXPECT_EQ(form.Panel1->BevelInner(), bvLowered);
  EXPECT_EQ(form.Panel2->BevelInner(), bvLowered);

  // Initial states.
  EXPECT_TRUE(form.Panel1->Visible());
  EXPECT_FALSE(form.Panel2->Visible());
  EXPECT_FALSE(form.EditDestPath->Enabled());
  EXPECT_FALSE(form.ButtonSetDir->Enabled());
  EXPECT_EQ(form.ButtonSetDir->Caption(), "浏览...");
  EXPECT_FALSE(form.chkProGroup->Checked());
  EXPECT_FALSE(form.chkDesktop->Checked());
  // Null means that no input context is associated with the box, so an input method cannot compose
  // text in it.
  EXPECT_EQ(ImmGetContext(form.EditDestPath->Handle()), nullptr) << "input method closed";
  const LONG_PTR memo = GetWindowLongPtrA(form.MemoLicense->Handle(), GWL_STYLE);
  EXPECT_TRUE((memo & ES_READONLY) && (memo & WS_VSCROLL) && (memo & ES_MULTILINE));
  EXPECT_TRUE(form.ButtonNext->Default());
  EXPECT_FALSE(form.ButtonCancel->Default());
  // The identifier is in the low word of the answer; the high word holds the DC_HASDEFID mark and
  // would spoil the comparison. The form has to answer this dialog message itself for Enter to
  // find the default button.
  EXPECT_EQ(LOWORD(SendMessageA(form.Handle(), DM_GETDEFID, 0, 0)),
            GetDlgCtrlID(form.ButtonNext->Handle()));

  // Tab order: reading order, each page's controls before Next and Cancel.
  auto tabOrder = [&] {
    // GetNextDlgTabItem skips hidden and disabled controls and wraps round at the end, so the walk
    // stops when the first control comes up again. The limit of 20 ends a walk that gets into a
    // circle without passing the first control. With no tab stop at all, the result is an empty
    // list.
    std::vector<HWND> order;
    HWND first = GetNextDlgTabItem(form.Handle(), nullptr, FALSE);
    for (HWND c = first; c != nullptr && order.size() < 20;) {
      order.push_back(c);
      c = GetNextDlgTabItem(form.Handle(), c, FALSE);
      if (c == first) break;
    }
    return order;
  };
  // The controls of Panel2 are missing from this list because their page is hidden.
  EXPECT_EQ(tabOrder(),
            (std::vector<HWND>{form.MemoLicense->Handle(), form.ButtonNext->Handle(),
                               form.ButtonCancel->Handle()}));
  // On the destination page, every control enabled: the tips, the folder box and Browse, the
  // two check boxes, then the buttons.
  form.Panel1->SetVisible(false);
  // The page is switched by hand because Next would not do here: without an interface file it
  // leaves the check boxes and the button disabled, and disabled controls drop out of the tab
  // order.
  form.Panel2->SetVisible(true);
  form.EditDestPath->SetEnabled(true);
  form.ButtonSetDir->SetEnabled(true);
  EXPECT_EQ(tabOrder(),
            (std::vector<HWND>{form.MemoTips->Handle(), form.EditDestPath->Handle(),
                               form.ButtonSetDir->Handle(), form.chkProGroup->Handle(),
                               form.chkDesktop->Handle(), form.ButtonNext->Handle(),
                               form.ButtonCancel->Handle()}));
}

TEST_F(Wizard, StartUpFillsTheLicensePage) {
  // LicenseFile is given relative to the package folder, not to the process's current directory.
  Ini("[Info]\r\nCaption=演示 1.0\r\nWelcome=欢迎安装\r\nSource=作者\r\n"
      "[Step1]\r\nLicense=许可\r\nAgreement=同意\r\nLicenseFile=Resource\\license.txt\r\n");
  // The text has no line break at its end, so the comparison below also shows that none is added.
  WriteBytes(dir / "Resource\\license.txt", "协议正文\r\n第二行");
  Open();
  EXPECT_EQ(form.FPage, 1);
  EXPECT_EQ(form.Caption(), "Tavrick Installer - 演示 1.0");
  ASSERT_NE(form.FormStatus(), nullptr);
  EXPECT_EQ(form.FormStatus()->Caption(), form.Caption());
  EXPECT_FALSE(form.FormStatus()->Visible());
  // An owned window stays above its owner and is hidden when the owner is minimised, which is what
  // keeps the status window in front of the form.
  EXPECT_EQ(GetWindow(form.FormStatus()->Handle(), GW_OWNER), form.Handle());
  // Taken from the path handed to CreateForm. No Setup.exe is written to the folder, so the path
  // alone has to be enough.
  EXPECT_EQ(form.Engine().FSetupDir, dir.Path());
  // The engine's folder names end in a backslash, so that a file name can be appended directly.
  EXPECT_EQ(form.Engine().FWindowsDir.back(), '\\');
  EXPECT_EQ(form.Engine().FSystemDir.back(), '\\');
  EXPECT_EQ(form.Engine().FPlatform, 0);
  EXPECT_EQ(form.LabelWelcome->Caption(), "欢迎安装");
  EXPECT_EQ(form.LabelSource->Caption(), "作者");
  EXPECT_EQ(form.LabelLicense->Caption(), "许可");
  EXPECT_EQ(form.LabelAgreement->Caption(), "同意");
  EXPECT_EQ(form.MemoLicense->Text(), "协议正文\r\n第二行");
  // The ampersand makes N the access key, so Alt+N presses the button.
  EXPECT_EQ(form.ButtonNext->Caption(), "下一步(&N)");
  EXPECT_TRUE(form.ButtonNext->Enabled());
  EXPECT_TRUE(form.ButtonCancel->Enabled());
  EXPECT_EQ(form.ButtonCancel->Caption(), "取消(&C)");
}

TEST_F(Wizard, BandTextsStandOutFromTheBandInEveryCaptionTextColour) {
  // The band is painted in the caption-text colour: white on older systems, black on
  // Windows 7 and later and in Wine's own colours.
  Ini("[Info]\r\nWelcome=欢迎安装演示程序\r\nSource=演示软件公司\r\n");
  // The two ends of the range: a label with a fixed black or white text would pass in one round
  // and vanish into the band in the other.
  for (COLORREF caption : {RGB(0, 0, 0), RGB(255, 255, 255)}) {
    SCOPED_TRACE(caption);
    // Declared before the form, so the form is created under the new colour and is gone again
    // before the old one returns at the end of the round.
    TSysColor set(COLOR_CAPTIONTEXT, caption);
    TFormInstaller wizard;
    wizard.CreateForm(dir / "Setup.exe");
    wizard.Show();
    // The condition is never met, so the messages are pumped for the full time.
    PumpUntil([] { return false; }, 200);  // whatever painting was left to the loop
    // Index 2 is the third pixel of the top row. Both labels start lower down, at 16 and 20, so no
    // text can lie there.
    EXPECT_EQ(ClientPixels(wizard.Panel3->Handle())[2], caption) << "the band's own colour";
    const std::pair<const char*, const TLabel*> labels[] = {
        {"LabelWelcome", wizard.LabelWelcome.get()}, {"LabelSource", wizard.LabelSource.get()}};
    for (const auto& label : labels) {
      SCOPED_TRACE(label.first);
      // Text pixels: far from the band's colour in at least one channel.
      int band = 0, text = 0;
      const std::vector<COLORREF> pixels = ClientPixels(label.second->Handle());
      for (COLORREF c : pixels) {
        // The largest difference over the three channels. On a black band, RGB(0, 0, 128) has
        // distance 128 and counts as text, while a smoothed edge pixel of RGB(100, 100, 100)
        // counts neither as text nor as band.
        const int distance = std::max({std::abs(GetRValue(c) - GetRValue(caption)),
                                       std::abs(GetGValue(c) - GetGValue(caption)),
                                       std::abs(GetBValue(c) - GetBValue(caption))});
        if (c == caption) ++band;
        if (distance >= 128) ++text;
      }
      // The two checks need each other: a label without text would pass the second, and a label
      // with a contrasting background of its own would pass the first.
      EXPECT_GE(text, 30) << "the text can be read on the band";
      EXPECT_GT(band, static_cast<int>(pixels.size()) / 2) << "the label lies on the band's colour";
    }
  }
}

// The value is compared with its case, and an empty value counts as no. The switch is read while
// the form is created, so each case needs a new form.
TEST_F(Wizard, RebootSwitchIsExactlyTrue) {
  const std::pair<const char*, bool> cases[] = {
      {"True", true}, {"true", false}, {"TRUE", false}, {"Yes", false}, {"", false}};
  for (const auto& c : cases) {
    Ini(std::string("[Finally]\r\nReboot=") + c.first + "\r\n");
    TFormInstaller wizard;
    wizard.CreateForm(dir / "Setup.exe");
    EXPECT_EQ(wizard.FRebootAsk, c.second) << c.first;
  }
}

TEST_F(Wizard, MissingInterfaceFileGivesEmptyTextsAndNoProposal) {
  Open();
  // The fixed part of the caption stays, with its separator, when there is no program name to
  // follow it.
  EXPECT_EQ(form.Caption(), "Tavrick Installer - ");
  EXPECT_EQ(form.FormStatus()->Caption(), "Tavrick Installer - ");
  EXPECT_EQ(form.MemoLicense->Text(), "");
  Next();
  EXPECT_EQ(form.FPage, 2);
  EXPECT_TRUE(form.Panel2->Visible());
  EXPECT_EQ(form.EditDestPath->Text(), "");
  // With no folder proposed the box is empty, and an empty box keeps the install button disabled.
  EXPECT_FALSE(form.ButtonNext->Enabled());
  EXPECT_EQ(form.ButtonNext->Caption(), "安装(&S)");
  EXPECT_FALSE(form.chkProGroup->Enabled());
  EXPECT_FALSE(form.chkDesktop->Enabled());
}

TEST_F(Wizard, MissingLicenseAndTipsFilesLeaveTheMemosEmpty) {
  // One file does not exist and the other name is that of a folder. Both must count as no text,
  // without a message: the fixture would report any box. DefaultDir is there so that the button's
  // state does not depend on the missing files.
  Ini("[Step1]\r\nLicenseFile=Resource\\none.txt\r\n[Step2]\r\nTipsFile=Resource\r\n"
      "DefaultDir=C:\\App\r\n");
  Open();
  EXPECT_EQ(form.MemoLicense->Text(), "");
  Next();
  EXPECT_EQ(form.MemoTips->Text(), "");
  EXPECT_TRUE(form.ButtonNext->Enabled());
}

TEST_F(Wizard, LicenseOfSeveralMegabytesIsShownWhole) {
  std::string line = "许可条款，第若干条：本软件按现状提供。 The quick brown fox.\r\n";
  std::string text;
  while (text.size() < 6 * 1024 * 1024) text += line;
  // A last line that differs from all others and has no line break: text cut off at the end would
  // lose it.
  text += "最后一行";
  WriteBytes(dir / "big.txt", text);
  Ini("[Step1]\r\nLicenseFile=big.txt\r\n");
  Open();
  const std::string shown = form.MemoLicense->Text();
  EXPECT_EQ(shown.size(), text.size());
  // Compared inside EXPECT_TRUE because EXPECT_EQ would print both texts, several megabytes each,
  // on a failure.
  EXPECT_TRUE(shown == text) << "the memo holds the file byte for byte";
}

// Lines of a megabyte, one of words and one of double-byte characters without a blank: each
// is shown in pieces of at most a kilobyte (the edit control would take many minutes to wrap
// them whole), broken after a blank where there is one and never inside a character.
TEST_F(Wizard, LicenseWithLinesOfAMegabyteIsShownInPieces) {
  // The words line grows in steps of 5 bytes and ends at 1048580 bytes, just over a megabyte; the
  // other grows by two double-byte characters at a time, so it holds whole characters throughout.
  const size_t mib = 1 << 20;
  std::string words, hanzi;
  while (words.size() < mib) words += "word ";
  while (hanzi.size() < mib) hanzi += "许可";
  const std::string text = words + "\r\n" + hanzi + "\r\nend";
  WriteBytes(dir / "long.txt", text);
  Ini("[Step1]\r\nLicenseFile=long.txt\r\n");
  Open();
  const std::string shown = form.MemoLicense->Text();

  // Used on both texts: the shown one has the file's own line breaks plus those put in between
  // pieces, so they can be compared once all breaks are gone.
  auto withoutBreaks = [](std::string t) {
    for (size_t at; (at = t.find("\r\n")) != std::string::npos;) t.erase(at, 2);
    return t;
  };
  EXPECT_TRUE(withoutBreaks(shown) == withoutBreaks(text)) << "nothing lost or added";
  // Walks the shown text break by break. The last piece has no break after it and ends at the end
  // of the text.
  size_t pieces = 0, start = 0;
  while (start < shown.size()) {
    size_t end = shown.find("\r\n", start);
    if (end == std::string::npos) end = shown.size();
    const std::string piece = shown.substr(start, end - start);
    // An ASSERT, so that one failure ends the test instead of repeating for thousands of pieces.
    ASSERT_LE(piece.size(), 1025u) << "piece " << pieces;
    // Restricted to nearly full pieces of the words line, since the remainder at its end is short.
    // If a piece broke off inside a word, it would end in a letter and fail here. For an empty
    // piece, piece[0] reads the terminating zero and neither branch is taken.
    if (piece[0] == 'w' && end != shown.size() && piece.size() > 1000) {
      EXPECT_EQ(piece.back(), ' ') << "piece " << pieces << " breaks after a blank";
    }
    // A first byte of 0x81 or more is the lead byte of a double-byte character. That line consists
    // of such characters alone, so an odd length would mean that one of them was cut in two.
    if (static_cast<unsigned char>(piece[0]) >= 0x81) {
      EXPECT_EQ(piece.size() % 2, 0u) << "piece " << pieces << " keeps its characters whole";
    }
    ++pieces;
    // Skips the two bytes of the break. After the last piece this goes past the end of the text,
    // which ends the loop.
    start = end + 2;
  }
  // Two lines of a megabyte in pieces of at most 1025 bytes: 2097152 / 1025 gives 2046, and there
  // must be more pieces than that. A memo that showed nothing would pass the loop and fail here.
  EXPECT_GT(pieces, 2 * mib / 1025);
}

TEST_F(Wizard, DestinationPageFollowsTheInterfaceFile) {
  // What step2 adds to the section and what the page must then show. selectable covers both the
  // folder box and Browse, while group and desktop each cover a check box's enabled and checked
  // states, which go together.
  struct Case {
    const char* name;
    std::string step2;
    std::string edit;
    bool selectable, next, group, desktop;
  };
  // The cases separate the conditions. Blanks around the proposed folder are dropped, also inside
  // quotation marks. Only the exact word True opens the box for typing, but a proposal in a closed
  // box still enables the button. Without a proposal the button stays disabled even though the box
  // is open and a check box is set.
  const Case cases[] = {
      {"all on", "SelectDirEnabled=True\r\nDefaultDir=  C:\\Program Files\\App  \r\n"
                 "ProGroupShutCut=(ApplicationDir)a.exe\r\nDesktopShutCut=(ApplicationDir)a.exe\r\n",
       "C:\\Program Files\\App", true, true, true, true},
      {"selectable only by exact True", "SelectDirEnabled=true\r\nDefaultDir=C:\\App\r\n",
       "C:\\App", false, true, false, false},
      {"desktop only", "DefaultDir=\"  D:\\Quoted Dir  \"\r\nDesktopShutCut=x.exe\r\n",
       "D:\\Quoted Dir", false, true, false, true},
      {"no proposal", "SelectDirEnabled=True\r\nProGroupShutCut=x.exe\r\n", "", true, false,
       true, false},
  };
  for (const Case& c : cases) {
    // The case's lines have to come last: they carry no section heading and so belong to [Step2].
    Ini("[Step2]\r\nTip=提示\r\nDirCaption=目录:\r\nCheckProGroupCaption=程序组\r\n"
        "CheckDesktopCaption=桌面\r\nTipsFile=tips.txt\r\n" + c.step2);
    WriteBytes(dir / "tips.txt", "说明");
    TFormInstaller wizard;
    wizard.CreateForm(dir / "Setup.exe");
    wizard.ButtonNext->Click();
    SCOPED_TRACE(c.name);
    EXPECT_EQ(wizard.FPage, 2);
    EXPECT_FALSE(wizard.Panel1->Visible());
    EXPECT_TRUE(wizard.Panel2->Visible());
    EXPECT_EQ(wizard.LabelTip->Caption(), "提示");
    EXPECT_EQ(wizard.LabelDefaultDir->Caption(), "目录:");
    EXPECT_EQ(wizard.chkProGroup->Caption(), "程序组");
    EXPECT_EQ(wizard.chkDesktop->Caption(), "桌面");
    EXPECT_EQ(wizard.MemoTips->Text(), "说明");
    EXPECT_EQ(wizard.EditDestPath->Text(), c.edit);
    EXPECT_EQ(wizard.EditDestPath->Enabled(), c.selectable);
    EXPECT_EQ(wizard.ButtonSetDir->Enabled(), c.selectable);
    EXPECT_EQ(wizard.ButtonNext->Enabled(), c.next);
    EXPECT_EQ(wizard.ButtonNext->Caption(), "安装(&S)");
    EXPECT_EQ(wizard.chkProGroup->Enabled(), c.group);
    EXPECT_EQ(wizard.chkProGroup->Checked(), c.group);
    EXPECT_EQ(wizard.chkDesktop->Enabled(), c.desktop);
    EXPECT_EQ(wizard.chkDesktop->Checked(), c.desktop);
  }
}

TEST_F(Wizard, InstallButtonFollowsTheFolderBox) {
  Ini("[Step2]\r\nSelectDirEnabled=True\r\n");
  Open();
  EXPECT_TRUE(form.ButtonNext->Enabled()) << "the license page's Next";
  // Would disable the button if the box's changes were already followed on the license page, where
  // the button means Next.
  form.EditDestPath->SetText("");
  EXPECT_TRUE(form.ButtonNext->Enabled()) << "the box is not followed before its page";
  Next();
  EXPECT_FALSE(form.ButtonNext->Enabled()) << "nothing proposed";
  const HWND edit = form.EditDestPath->Handle();
  // Sent straight to the edit, so neither the focus nor a message loop is needed. The cast keeps a
  // byte of 0x80 or more from being sign-extended in the message parameter.
  auto type = [&](const std::string& keys) {
    for (char c : keys) SendMessageA(edit, WM_CHAR, static_cast<unsigned char>(c), 0);
  };
  // The steps build on one another: "D" becomes "D:\App", which is then selected and deleted with
  // a backspace, and so on. Changing their order changes what the box holds. Blanks count as
  // empty, and a text set from code is followed like a typed one.
  const struct {
    const char* step;
    std::function<void()> act;
    bool enabled;
  } steps[] = {
      {"typed", [&] { type("D"); }, true},
      {"typed on", [&] { type(":\\App"); }, true},
      {"emptied by typing", [&] { SendMessageA(edit, EM_SETSEL, 0, -1); type("\b"); }, false},
      {"blanks only", [&] { type("   "); }, false},
      {"set from code", [&] { form.EditDestPath->SetText("C:\\Chosen"); }, true},
      {"emptied from code", [&] { form.EditDestPath->SetText(""); }, false},
  };
  for (const auto& step : steps) {
    // No messages are pumped before the check, since the edit notifies its parent while the sent
    // message is still being handled.
    step.act();
    EXPECT_EQ(form.ButtonNext->Enabled(), step.enabled) << step.step;
  }
  EXPECT_EQ(form.ButtonNext->Caption(), "安装(&S)");
}

// A close request reaches a page from a multi-line edit on Esc (also when the key comes
// without the dialog manager) or from anybody: no page, panel or text is lost.
TEST_F(Wizard, CloseRequestsAndEscKeepEveryPageAndText) {
  WriteBytes(dir / "license.txt", "许可");
  Ini("[Step1]\r\nLicenseFile=license.txt\r\n[Step2]\r\nSelectDirEnabled=True\r\n"
      "DefaultDir=C:\\App\r\n");
  Open();
  form.Show();
  Next();
  // Differs from the proposed folder, so a page that was filled in again would show.
  form.EditDestPath->SetText("D:\\Typed");
  for (TMemo* memo : {form.MemoLicense.get(), form.MemoTips.get()}) {
    // The character is sent as well because a sent WM_KEYDOWN does not pass through
    // TranslateMessage, which would otherwise produce it. The first memo is on the page that is
    // hidden by now.
    SendMessageA(memo->Handle(), WM_KEYDOWN, VK_ESCAPE, 0);
    SendMessageA(memo->Handle(), WM_CHAR, VK_ESCAPE, 0);
  }
  // DefWindowProc answers WM_CLOSE by destroying the window, so a panel that passed the message on
  // would take all its controls with it.
  for (TPanel* panel : {form.Panel1.get(), form.Panel2.get(), form.Panel3.get()})
    SendMessageA(panel->Handle(), WM_CLOSE, 0, 0);
  PumpUntil([] { return false; }, 200);  // what was posted meanwhile
  for (const TControl* c : std::initializer_list<const TControl*>{
           form.Panel1.get(), form.Panel2.get(), form.Panel3.get(), form.MemoLicense.get(),
           form.MemoTips.get(), form.EditDestPath.get(), form.ButtonNext.get()}) {
    EXPECT_TRUE(IsWindow(c->Handle()));
  }
  EXPECT_TRUE(form.Panel2->Visible());
  EXPECT_TRUE(form.Visible());
  EXPECT_EQ(form.MemoLicense->Text(), "许可");
  EXPECT_EQ(form.EditDestPath->Text(), "D:\\Typed");
  EXPECT_EQ(form.FPage, 2);
}

TEST_F(Wizard, GetAppDirReadsTheEditAfresh) {
  Open();
  // edit is what the box holds, appDir the trimmed folder with exactly one backslash at its end,
  // and bare the same without it. For a root, "C:\" is already complete and its bare form is "C:".
  const struct {
    const char* edit;
    const char* appDir;
    const char* bare;
  } cases[] = {
      {"  C:\\App  ", "C:\\App\\", "C:\\App"},
      {"C:\\App\\", "C:\\App\\", "C:\\App"},
      {"C:\\", "C:\\", "C:"},
      {"D:\\目录\\表", "D:\\目录\\表\\", "D:\\目录\\表"},
  };
  for (const auto& c : cases) {
    form.EditDestPath->SetText(c.edit);
    EXPECT_EQ(form.GetAppDir(), c.appDir);
    // The form only reads its box; the engine keeps both spellings once it is given the folder.
    form.Engine().SetAppDir(form.GetAppDir());
    EXPECT_EQ(form.Engine().FAppDir, c.appDir);
    EXPECT_EQ(form.Engine().FAppDirBare, c.bare);
  }
  // In the other direction the trimming happens before the text reaches the box, and it takes tabs
  // and line ends along with blanks.
  form.SetAppDir("\t  E:\\Trimmed \r\n");
  EXPECT_EQ(form.EditDestPath->Text(), "E:\\Trimmed");
}

TEST_F(Wizard, BrowseTakesTheChoiceOnlyWhenConfirmed) {
  Ini("[Step2]\r\nSelectDirEnabled=True\r\nDefaultDir=C:\\Start\r\n");
  Open();
  form.Show();
  Next();
  // Works the chooser from a second thread while this one runs its modal loop.
  auto choose = [](const char* typed, const char* button) {
    return TThread([typed, button] {
      HWND chooser = ui::WaitTop("选择目录", 10000, GetCurrentProcessId());
      if (chooser == nullptr) return;
      // Found by its text too, so the chooser must open with the folder that the box holds. That
      // works for both runs because the cancelled first one leaves "C:\Start" in place.
      HWND edit = ui::FindControl(chooser, "Edit", "C:\\Start");
      // The call waits until the chooser's thread has handled the message, which its modal loop
      // does. The text is therefore in place before the button is clicked.
      if (edit != nullptr) SendMessageA(edit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(typed));
      ui::Click(ui::FindControl(chooser, "Button", button));
    });
  };
  // The helper has to start first: ButtonSetDirClick does not return until the chooser is closed.
  TThread cancel = choose("D:\\Ignored", "取消(&C)");
  form.ButtonSetDirClick();
  cancel.join();
  EXPECT_EQ(form.EditDestPath->Text(), "C:\\Start");

  // The blanks show that a confirmed choice is trimmed before it goes into the box.
  TThread ok = choose("  D:\\Chosen  ", "确定(&O)");
  form.ButtonSetDirClick();
  ok.join();
  EXPECT_EQ(form.EditDestPath->Text(), "D:\\Chosen");
  EXPECT_TRUE(form.ButtonNext->Enabled()) << "unchanged by browsing";
  // A modal window disables its owner while it is open; left that way, the form would take no more
  // input.
  EXPECT_TRUE(IsWindowEnabled(form.Handle())) << "the owner is enabled again";
}

TEST_F(Wizard, CancelClosesTheMainFormAndEndsTheLoop) {
  Open();
  // Closing a form ends the message loop when it is the main form, so it has to be registered for
  // this test.
  Application::SetMainForm(&form);
  form.Show();
  form.ButtonCancel->Click();
  EXPECT_FALSE(form.Visible());
  MSG msg;
  // Takes the quit message off this thread's queue as well as proving that it was posted. Left
  // there, it would end the message loop of a later test.
  EXPECT_TRUE(PeekMessageA(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
  // The form dies with the fixture, so the application must not keep a pointer to it.
  Application::SetMainForm(nullptr);
}

TEST_F(WizardErrors, ErrorsOfEventHandlersReachAppException) {
  // An unreadable license file: the error of the file layer, reported at start-up.
  WriteBytes(dir / "locked.txt", "text");
  Ini("[Step1]\r\nLicenseFile=locked.txt\r\n");
  // A share mode of 0 refuses every further open, even from this process, so the form finds a file
  // that exists but cannot be read. Unlike a missing file, that is reported. The file has to be
  // written before it is locked.
  THandle lock(CreateFileA((dir / "locked.txt").c_str(), GENERIC_READ, 0, nullptr,
                           OPEN_EXISTING, 0, nullptr));
  Open();
  lock.Close();
  EXPECT_EQ(form.FPage, 1);
  // An ASSERT because the next line reads the first text. The error does not stop the start-up:
  // the form is on its first page all the same.
  ASSERT_TRUE(PumpUntil([&] { return boxes.Texts().size() == 1; }));
  // rfind with position 0 matches at the start alone, so this tests the beginning of the text and
  // leaves the rest open.
  EXPECT_EQ(boxes.Texts()[0].rfind("Cannot open file \"", 0), 0u) << boxes.Texts()[0];

  // An error of a user's click stops at the window procedure and reaches the handler,
  // which hides the status window first.
  form.Show();
  form.ShowStatus("正在安装...");
  // Makes sure that the status window is up, as the check for its being hidden would otherwise
  // prove nothing.
  ASSERT_TRUE(form.FormStatus()->Visible());
  // Replaces the button's own handler, so the click throws and does not close the form.
  form.ButtonCancel->OnClick = [] { throw Exception("无法复制文件 C:\\x, 是否要忽略此错误!"); };
  // Goes through the button's window procedure, as a user's click does, and not through Click().
  // The exception must be caught before it leaves a window procedure, since it may not pass
  // through the system's code in between.
  SendMessageA(form.ButtonCancel->Handle(), BM_CLICK, 0, 0);
  ASSERT_TRUE(PumpUntil([&] { return boxes.Texts().size() == 2; }));
  EXPECT_EQ(boxes.Texts()[1], "无法复制文件 C:\\x, 是否要忽略此错误!");
  EXPECT_FALSE(form.FormStatus()->Visible());
  EXPECT_TRUE(form.Visible());
}

TEST_F(Wizard, DestinationIsRefusedWithItsReason) {
  Open();
  // Begins with the closing quotation mark, because the cases put the opening one and the folder
  // in front of it.
  const std::string notComplete =
      "\" 不是完整的路径, 请以盘符 (如 C:\\) 或网络共享 (如 \\\\服务器\\共享) 开头!";
  // shown brings its own quotation marks, so that a control character, which cannot be displayed,
  // can be named in words instead.
  auto badChar = [](const std::string& folder, const std::string& shown) {
    return "安装目录 \"" + folder + "\" 中有文件名不能使用的字符 " + shown + ", 请修改!";
  };
  auto badName = [](const std::string& folder, const std::string& name) {
    return "安装目录 \"" + folder + "\" 中的 \"" + name +
           "\" 不能作为目录名: 目录名不能是 . 或 .., 也不能以点或空格结尾!";
  };
  auto root = [](const std::string& folder) {
    return "不能直接安装到根目录 \"" + folder + "\", 请在其下选择或新建一个目录!";
  };
  // An empty second string means accepted. The cases also fix which reason wins: "C:" counts as a
  // root but "C:App" as incomplete, and "\\?\C:\App" is refused for its question mark. The colon
  // after the drive letter is allowed and a later one is not. Extra backslashes after a root leave
  // it a root.
  const std::pair<std::string, std::string> cases[] = {
      {"", "请指定安装目录!"},
      {"Tavrick Demo", "安装目录 \"Tavrick Demo" + notComplete},
      {"C:App", "安装目录 \"C:App" + notComplete},
      {"\\Apps", "安装目录 \"\\Apps" + notComplete},
      {"\\\\server", "安装目录 \"\\\\server" + notComplete},
      {"\\\\server\\", "安装目录 \"\\\\server\\" + notComplete},
      {"1:\\App", "安装目录 \"1:\\App" + notComplete},
      {"C:", root("C:")},
      {"C:\\", root("C:\\")},
      {"d:\\\\", root("d:\\\\")},
      {"\\\\server\\share", root("\\\\server\\share")},
      {"\\\\server\\share\\", root("\\\\server\\share\\")},
      {"C:\\a?b", badChar("C:\\a?b", "\"?\"")},
      // "Straße" as the ANSI functions of code page 936, which has no ß, hand it over.
      {"C:\\Stra?e", badChar("C:\\Stra?e", "\"?\"")},
      {"C:\\a*b", badChar("C:\\a*b", "\"*\"")},
      {"C:\\a|b", badChar("C:\\a|b", "\"|\"")},
      {"C:\\a<b>", badChar("C:\\a<b>", "\"<\"")},
      {"C:\\a\"b", badChar("C:\\a\"b", "\"\"\"")},
      {"C:\\a:b", badChar("C:\\a:b", "\":\"")},
      {"C:/Apps", badChar("C:/Apps", "\"/\"")},
      {"C:\\a\tb", badChar("C:\\a\tb", "(控制字符)")},
      {"\\\\?\\C:\\App", badChar("\\\\?\\C:\\App", "\"?\"")},
      {"C:\\App\\..\\Other", badName("C:\\App\\..\\Other", "..")},
      {"C:\\.\\App", badName("C:\\.\\App", ".")},
      {"C:\\App.\\bin", badName("C:\\App.\\bin", "App.")},
      {"C:\\App \\bin", badName("C:\\App \\bin", "App ")},
      // Accepted: ordinary folders, a share, double-byte characters whose second byte is
      // "\" or "|" (乗 is 0x81 0x5C, 亅 0x81 0x7C), a trailing backslash.
      {"C:\\Program Files\\Tavrick Demo", ""},
      {"\\\\server\\share\\App", ""},
      {"D:\\乗亅\\目录", ""},
      {"C:\\App\\", ""},
      {"z:\\a.b c", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(form.DestinationRefusal(c.first), c.second) << c.first;
}

// The longest path that the installation makes in the folder: the folder, Uninst.log, and
// what the script walked for that folder makes, services' programs included. Characters are
// counted, a double-byte character as one.
TEST_F(Wizard, DestinationWhoseLongestPathIsTooLongIsRefused) {
  Open();
  // length counts characters, with 3 for "C:\" and one for each unit, whether that takes one byte
  // or two.
  auto folderOf = [](size_t length, const std::string& unit) {
    std::string folder = "C:\\";
    for (size_t n = 3; n < length; ++n) folder += unit;
    return folder;
  };
  auto tooLong = [](const std::string& path, int by) {
    return "安装目录太长: 安装时要创建的 \"" + path +
           "\" 超过了系统允许的长度, 请把安装目录缩短至少 " + std::to_string(by) + " 个字符!";
  };
  // Without a script: the folder itself, which must leave room for a temporary file's name.
  EXPECT_EQ(form.DestinationRefusal(folderOf(245, "x")), "");
  // 245 characters are the most allowed without a script, so 246 is over by 1, and the 247
  // double-byte case below by 2.
  EXPECT_EQ(form.DestinationRefusal(folderOf(246, "x")), tooLong(folderOf(246, "x"), 1));
  EXPECT_EQ(form.DestinationRefusal(folderOf(245, "目")), "") << "490 bytes, 245 characters";
  EXPECT_EQ(form.DestinationRefusal(folderOf(247, "目")), tooLong(folderOf(247, "目"), 2));

  // With a script: its sub-folder, its file and its service's program (quoted, with
  // arguments) in the folder; the program's path is the longest.
  const std::string program = "a-service-program-of-a-long-name.exe";  // 36 characters
  // Written after Open and after the checks above, so the script must be read when the folder is
  // checked. The quotation marks and " -run" are not part of the program's path and must not be
  // counted.
  WriteBytes(dir / "Resource\\Setup.inf",
             "SourceDir=(SourceDir)files\r\nCreateDir=(ApplicationDir)bin\r\n"
             "CreateFile=(ApplicationDir)bin\\svc.exe\r\nCreateFile=(WindowsSystemDir)x.dll\r\n"
             "CreateService=Svc\r\nDisplayName=Svc\r\nDesiredAccess=SERVICE_ALL_ACCESS\r\n"
             "ServiceType=SERVICE_WIN32_OWN_PROCESS\r\nStartType=SERVICE_DEMAND_START\r\n"
             "ErrorControl=SERVICE_ERROR_NORMAL\r\n"
             "BinaryPath=\"(ApplicationDir)bin\\" + program + "\" -run\r\n\r\n\r\n\r\n\r\n\r\n");
  // folder + "\bin\" + program: at most 259 characters.
  const size_t longest = 259 - 5 - program.size();
  EXPECT_EQ(form.DestinationRefusal(folderOf(longest, "x")), "");
  // 221 + 5 + 36 = 262 characters, 3 too many. The message has to name the program's path, the
  // longest one, and not the folder, which would be short enough by itself.
  const std::string folder = folderOf(longest + 3, "x");
  EXPECT_EQ(form.DestinationRefusal(folder), tooLong(folder + "\\bin\\" + program, 3));
}

}  // namespace
