// The real Setup.exe started at 96, 120, 144 and 192 dpi (the user's LogPixels setting, read
// by each program when it starts): the wizard's client area, every control's place and the
// fonts scale by DPI / 96, every label holds its text, and the directory chooser scales too.
// This test program is aware of each monitor's DPI itself, so it sees the wizard's windows in
// the system's real pixels.
#include <gtest/gtest.h>

#include <algorithm>

#include "SetupPackage.h"

namespace {

using namespace e2e;

// Sets the user's screen DPI for programs started from now on, and puts back the setting it
// found when it ends.
class TLogPixels {
public:
  explicit TLogPixels(DWORD dpi) {
    RegCreateKeyExA(HKEY_CURRENT_USER, kKey, 0, nullptr, 0, KEY_QUERY_VALUE | KEY_SET_VALUE,
                    nullptr, &FKey, nullptr);
    DWORD size = sizeof FOld, type = 0;
    FHadOld = RegQueryValueExA(FKey, "LogPixels", nullptr, &type,
                               reinterpret_cast<BYTE*>(&FOld), &size) == ERROR_SUCCESS &&
              type == REG_DWORD;
    RegSetValueExA(FKey, "LogPixels", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&dpi),
                   sizeof dpi);
  }
  ~TLogPixels() {
    if (FHadOld) {
      RegSetValueExA(FKey, "LogPixels", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&FOld),
                     sizeof FOld);
    } else {
      RegDeleteValueA(FKey, "LogPixels");
    }
    RegCloseKey(FKey);
  }
  TLogPixels(const TLogPixels&) = delete;
  TLogPixels& operator=(const TLogPixels&) = delete;

private:
  static constexpr const char* kKey = "Control Panel\\Desktop";
  HKEY FKey = nullptr;
  DWORD FOld = 0;
  bool FHadOld = false;
};

// This program sees other programs' windows in real pixels, not scaled to 96 dpi.
void SeeRealPixels() {
  typedef BOOL(WINAPI * SetContextFn)(HANDLE);
  auto set = reinterpret_cast<SetContextFn>(reinterpret_cast<void*>(
      GetProcAddress(GetModuleHandleA("user32.dll"), "SetProcessDpiAwarenessContext")));
  // DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2
  ASSERT_NE(set, nullptr);
  set(reinterpret_cast<HANDLE>(static_cast<LONG_PTR>(-4)));
}

int Scale(int value, int dpi) { return MulDiv(value, dpi, 96); }

// The pages' place in the form, at 96 dpi.
constexpr int kPageLeft = 3, kPageTop = 56;

// Metrics of a font as this program makes it: face and height in pixels.
struct TFontMetrics {
  SIZE extent;  // of the text
  int lineHeight;
};
TFontMetrics Measure(const char* face, int height, const std::u16string& text) {
  HDC dc = CreateCompatibleDC(nullptr);
  HFONT font = CreateFontW(height, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                           OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                           DEFAULT_PITCH | FF_DONTCARE, WPtr(W936(face)));
  HGDIOBJ old = SelectObject(dc, font);
  TFontMetrics m = {};
  RECT r = {0, 0, 0, 0};
  DrawTextW(dc, WPtr(text), -1, &r, DT_CALCRECT | DT_SINGLELINE);
  m.extent = SIZE{r.right, r.bottom};
  TEXTMETRICW tm = {};
  GetTextMetricsW(dc, &tm);
  m.lineHeight = tm.tmHeight;
  SelectObject(dc, old);
  DeleteObject(font);
  DeleteDC(dc);
  return m;
}

// The place of a character of an edit control of another program, within its client area.
POINT CharPlace(HWND edit, int index) {
  DWORD_PTR place = 0;
  SendMessageTimeoutA(edit, EM_POSFROMCHAR, index, 0, SMTO_ABORTIFHUNG, 5000, &place);
  return POINT{static_cast<short>(LOWORD(place)), static_cast<short>(HIWORD(place))};
}

class Dpi : public TSetupPackage, public testing::WithParamInterface<int> {
protected:
  Dpi() { SeeRealPixels(); }

  // The visible control whose place at 96 dpi is (left, top, width, height) within a page
  // (or the form, when page is false), scaled: a page's place and the control's place within it
  // are scaled each. A label may be larger (it grows to hold its text), a right-aligned one
  // to the left.
  ui::Control Placed(HWND top, bool page, int left, int top_, int width, int height,
                     bool label = false, bool rightAligned = false) {
    const int dpi = GetParam();
    const int x = (page ? Scale(kPageLeft, dpi) : 0) + Scale(left, dpi);
    const int y = (page ? Scale(kPageTop, dpi) : 0) + Scale(top_, dpi);
    const RECT want = {x, y, x + Scale(width, dpi), y + Scale(height, dpi)};
    for (const ui::Control& c : ui::Controls(top)) {
      if (!c.visible || c.rect.top != want.top) continue;
      if (!label) {
        if (EqualRect(&c.rect, &want)) return c;
      } else if (rightAligned ? c.rect.right == want.right && c.rect.left <= want.left
                              : c.rect.left == want.left && c.rect.right >= want.right) {
        if (c.rect.bottom >= want.bottom) return c;
      }
    }
    ADD_FAILURE() << "no control at " << want.left << "," << want.top << " "
                  << want.right - want.left << "x" << want.bottom - want.top;
    return ui::Control{};
  }

  // The label's text is not cut off: its place holds the text in the label's font.
  void ExpectHoldsText(const ui::Control& label, const char* face, int height96) {
    const TFontMetrics m = Measure(face, -Scale(-height96, GetParam()), label.text);
    EXPECT_GE(label.rect.right - label.rect.left, m.extent.cx) << Utf8Of(label.text);
    EXPECT_GE(label.rect.bottom - label.rect.top, m.extent.cy) << Utf8Of(label.text);
  }
};

TEST_P(Dpi, WizardAndChooserScale) {
  const int dpi = GetParam();
  TLogPixels logPixels(static_cast<DWORD>(dpi));
  Write("Resource\\license.txt", "WW\r\nW");
  Write("Resource\\interface.ini",
        "[Info]\r\nCaption=高分辨率\r\nWelcome=欢迎安装 Tavrick 演示程序\r\nSource=Tavrick 软件\r\n"
        "[Step1]\r\nLicense=请仔细阅读下面的软件许可协议：\r\nLicenseFile=Resource\\license.txt\r\n"
        "Agreement=如果您接受协议中的条款，请按“下一步”继续。\r\n"
        "[Step2]\r\nTip=请选择安装目录和快捷方式：\r\nDirCaption=安装目录：\r\n"
        "DefaultDir=C:\\Program Files\\Tavrick Demo\r\nSelectDirEnabled=True\r\n"
        "ProGroupShutCut=(ApplicationDir)a.exe\r\nCheckProGroupCaption=创建程序组\r\n"
        "DesktopShutCut=(ApplicationDir)a.exe\r\nCheckDesktopCaption=创建桌面快捷方式\r\n");
  HWND top = Start();
  ASSERT_NE(top, nullptr);

  RECT client = {};
  GetClientRect(top, &client);
  EXPECT_EQ(client.right, Scale(596, dpi));
  EXPECT_EQ(client.bottom, Scale(367, dpi));

  // The license page: the band, the page and the buttons in their places, the labels holding
  // their texts, the license in a font of the scaled height.
  Placed(top, false, 0, 0, 596, 49);
  Placed(top, false, kPageLeft, kPageTop, 589, 267);
  ExpectHoldsText(Placed(top, false, 11, 16, 0, 0, true), "黑体", -16);
  ExpectHoldsText(Placed(top, false, 394, 20, 191, 12, true, true), "宋体", -12);
  ExpectHoldsText(Placed(top, true, 33, 12, 464, 13, true), "宋体", -12);
  ExpectHoldsText(Placed(top, true, 33, 245, 472, 13, true), "宋体", -12);
  const HWND license = Placed(top, true, 8, 32, 574, 207).hwnd;
  const TFontMetrics w = Measure("宋体", Scale(-12, dpi), u"W");
  EXPECT_EQ(CharPlace(license, 1).x - CharPlace(license, 0).x, w.extent.cx) << "a W's width";
  EXPECT_EQ(CharPlace(license, 4).y - CharPlace(license, 0).y, w.lineHeight) << "a line";
  EXPECT_EQ(ui::Text(Placed(top, false, 360, 333, 75, 25).hwnd), W936(kNext));
  EXPECT_EQ(ui::Text(Placed(top, false, 448, 333, 75, 25).hwnd), W936(kCancel));

  ui::Click(ui::FindControl(top, "Button", kNext));
  ASSERT_TRUE(ui::WaitFor([&] { return ui::FindControl(top, "Button", kInstall) != nullptr; }));
  ExpectHoldsText(Placed(top, true, 33, 12, 464, 12, true), "宋体", -12);
  ExpectHoldsText(Placed(top, true, 33, 221, 92, 13, true), "宋体", -12);
  Placed(top, true, 8, 32, 574, 175);
  const HWND folder = Placed(top, true, 130, 217, 364, 20).hwnd;
  EXPECT_EQ(CharPlace(folder, 1).x - CharPlace(folder, 0).x,
            Measure("宋体", Scale(-12, dpi), u"C").extent.cx)
      << "the folder box's font";
  Placed(top, true, 130, 242, 145, 17);
  Placed(top, true, 300, 244, 137, 17);
  const HWND browse = Placed(top, true, 502, 214, 75, 25).hwnd;

  // The directory chooser.
  ui::Click(browse);
  HWND chooser = ui::WaitTop("选择目录", 20000, process.Id());
  ASSERT_NE(chooser, nullptr);
  GetClientRect(chooser, &client);
  EXPECT_EQ(client.right, Scale(402, dpi));
  EXPECT_EQ(client.bottom, Scale(238, dpi));
  bool treeFound = false;
  for (const ui::Control& c : ui::Controls(chooser)) {
    if (c.cls != "SysTreeView32") continue;
    treeFound = true;
    EXPECT_EQ(c.rect.left, Scale(8, dpi));
    EXPECT_EQ(c.rect.top, Scale(60, dpi));
    EXPECT_EQ(c.rect.right - c.rect.left, Scale(385, dpi));
    EXPECT_EQ(c.rect.bottom - c.rect.top, Scale(129, dpi));
  }
  EXPECT_TRUE(treeFound);
  ui::Click(ui::FindControl(chooser, "Button", "取消(&C)"));
  ASSERT_TRUE(ui::WaitFor([&] { return ui::FindTop("选择目录", process.Id()) == nullptr; }));

  ui::Click(ui::FindControl(top, "Button", kCancel));
  EXPECT_TRUE(process.WaitExit());
}

INSTANTIATE_TEST_SUITE_P(LogPixels, Dpi, testing::Values(96, 120, 144, 192),
                         [](const testing::TestParamInfo<int>& info) {
                           return std::to_string(info.param) + "dpi";
                         });

}  // namespace
