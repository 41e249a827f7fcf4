// The forms laid out again for another DPI, as when the window moves to a monitor of another
// DPI (WM_DPICHANGED): the wizard, the directory chooser and the status window. Every place
// and font height is the one at 96 dpi scaled by DPI / 96, labels hold their texts without
// reaching over their neighbours, and at 96 dpi again every value is exactly as before.
#include <gtest/gtest.h>

#include <windows.h>

#include <commctrl.h>

#include <map>

#include "Dpi.h"
#include "Label.h"
#include "TempDir.h"
#include "frmMain.h"
#include "frmSelectDir.h"
#include "frmStatus.h"

namespace {

struct TPlace {
  RECT rect;    // within the parent's client area
  LONG height;  // of its font (LOGFONT)
};

RECT PlaceInParent(HWND window) {
  RECT r = {};
  GetWindowRect(window, &r);
  MapWindowPoints(HWND_DESKTOP, GetParent(window), reinterpret_cast<POINT*>(&r), 2);
  return r;
}

LONG FontHeight(HWND window) {
  LOGFONTA lf = {};
  auto font = reinterpret_cast<HFONT>(SendMessageA(window, WM_GETFONT, 0, 0));
  GetObjectA(font, sizeof lf, &lf);
  return lf.lfHeight;
}

BOOL CALLBACK Collect(HWND child, LPARAM param) {
  reinterpret_cast<std::vector<HWND>*>(param)->push_back(child);
  return TRUE;
}

std::vector<HWND> Descendants(HWND form) {
  std::vector<HWND> all;
  EnumChildWindows(form, Collect, reinterpret_cast<LPARAM>(&all));
  return all;
}

std::map<HWND, TPlace> Places(HWND form) {
  std::map<HWND, TPlace> places;
  for (HWND child : Descendants(form)) places[child] = {PlaceInParent(child), FontHeight(child)};
  return places;
}

// The size the label's text takes in the label's own font.
SIZE TextExtent(HWND label, int wrapWidth) {
  char text[1024] = "";
  GetWindowTextA(label, text, sizeof text);
  HDC dc = GetDC(label);
  HGDIOBJ old = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageA(label, WM_GETFONT, 0, 0)));
  const bool wraps = (GetWindowLongPtrA(label, GWL_STYLE) & SS_TYPEMASK) == SS_LEFT;
  RECT r = {0, 0, wraps ? wrapWidth : 0, 0};
  DrawTextA(dc, text, -1, &r, DT_CALCRECT | (wraps ? DT_WORDBREAK : DT_SINGLELINE));
  SelectObject(dc, old);
  ReleaseDC(label, dc);
  return SIZE{r.right, r.bottom};
}

void ChangeDpi(TForm& form, int dpi) {
  RECT proposed = {};
  GetWindowRect(form.Handle(), &proposed);
  SendMessageA(form.Handle(), WM_DPICHANGED, MAKEWPARAM(dpi, dpi),
               reinterpret_cast<LPARAM>(&proposed));
}

// The form at 120, 144 and 192 dpi against its layout at 96 dpi, and at 96 dpi once more.
void ExpectScales(TForm& form, int clientWidth, int clientHeight) {
  const std::map<HWND, TPlace> at96 = Places(form.Handle());
  ASSERT_FALSE(at96.empty());
  RECT window96 = {};
  GetWindowRect(form.Handle(), &window96);
  for (int dpi : {120, 144, 192, 96}) {
    SCOPED_TRACE("at " + std::to_string(dpi) + " dpi");
    ChangeDpi(form, dpi);
    auto scale = [dpi](LONG v) { return static_cast<LONG>(ScaleForDpi(v, dpi)); };
    EXPECT_EQ(form.ClientWidth(), scale(clientWidth));
    EXPECT_EQ(form.ClientHeight(), scale(clientHeight));
    RECT window = {};
    GetWindowRect(form.Handle(), &window);
    EXPECT_EQ(window.left, window96.left) << "the form keeps its place";
    EXPECT_EQ(window.top, window96.top);
    EXPECT_EQ(FontHeight(form.Handle()), scale(-12));
    for (const auto& entry : at96) {
      const HWND child = entry.first;
      const RECT& r96 = entry.second.rect;
      char cls[64] = "", caption[256] = "";
      GetClassNameA(child, cls, sizeof cls);
      GetWindowTextA(child, caption, sizeof caption);
      SCOPED_TRACE(std::string(cls) + " \"" + caption + "\"");
      const RECT r = PlaceInParent(child);
      EXPECT_EQ(FontHeight(child), scale(entry.second.height)) << "font";
      auto* label = dynamic_cast<TLabel*>(TControl::FromHandle(child));
      if (label == nullptr) {
        EXPECT_EQ(r.left, scale(r96.left));
        EXPECT_EQ(r.top, scale(r96.top));
        EXPECT_EQ(r.right - r.left, scale(r96.right - r96.left));
        EXPECT_EQ(r.bottom - r.top, scale(r96.bottom - r96.top));
        continue;
      }
      // A label: where it was put, large enough for its text, over no neighbour.
      if (label->AutoSize() || (GetWindowLongPtrA(child, GWL_STYLE) & SS_TYPEMASK) != SS_RIGHT) {
        EXPECT_EQ(r.left, scale(r96.left));
      }
      EXPECT_EQ(r.top, scale(r96.top));
      const SIZE text = TextExtent(child, r.right - r.left);
      if (caption[0] != '\0') {
        EXPECT_GE(r.right - r.left, text.cx) << "the text is not cut off at the right";
        EXPECT_GE(r.bottom - r.top, text.cy) << "the text is not cut off at the bottom";
      }
      for (HWND other = GetWindow(GetParent(child), GW_CHILD); other != nullptr;
           other = GetWindow(other, GW_HWNDNEXT)) {
        RECT o = PlaceInParent(other), overlap = {};
        if (other != child && IsWindowVisible(other) == IsWindowVisible(child)) {
          EXPECT_FALSE(IntersectRect(&overlap, &r, &o)) << "the label reaches over a neighbour";
        }
      }
    }
  }
  // At 96 dpi again, everything exactly as it was made.
  EXPECT_EQ(Places(form.Handle()).size(), at96.size());
  for (const auto& entry : Places(form.Handle())) {
    EXPECT_TRUE(EqualRect(&entry.second.rect, &at96.at(entry.first).rect));
    EXPECT_EQ(entry.second.height, at96.at(entry.first).height);
  }
}

TEST(DpiLayout, WizardScalesOnBothPages) {
  TempDir dir;
  CreateDirectoryA((dir / "Resource").c_str(), nullptr);
  // The demo's texts, and a folder caption longer than its place at 96 dpi.
  WriteBytes(dir / "Resource\\interface.ini",
             "[Info]\r\nCaption=演示程序 1.0\r\nWelcome=欢迎安装 Tavrick 演示程序\r\n"
             "Source=Tavrick 软件\r\n[Step1]\r\nLicense=请仔细阅读下面的软件许可协议：\r\n"
             "Agreement=如果您接受协议中的条款，请按“下一步”继续。\r\n"
             "[Step2]\r\nTip=请选择安装目录和快捷方式：\r\nDirCaption=请选择安装目录:\r\n"
             "DefaultDir=C:\\Program Files\\Tavrick Demo\r\nSelectDirEnabled=True\r\n"
             "DesktopShutCut=(ApplicationDir)a.exe\r\nCheckDesktopCaption=创建桌面快捷方式\r\n"
             "ProGroupShutCut=(ApplicationDir)a.exe\r\nCheckProGroupCaption=创建程序组\r\n");
  TFormInstaller form;
  form.CreateForm(dir / "Setup.exe");
  {
    SCOPED_TRACE("license page");
    ExpectScales(form, 596, 367);
  }
  form.ButtonNext->Click();
  {
    SCOPED_TRACE("destination page");
    ExpectScales(form, 596, 367);
  }
}

TEST(DpiLayout, ChooserAndStatusWindowScale) {
  {
    TFormSelectDir chooser(nullptr);
    SCOPED_TRACE("chooser");
    ExpectScales(chooser, 402, 238);
    ChangeDpi(chooser, 144);
    EXPECT_EQ(TreeView_GetIndent(chooser.ShellTreeView1->Handle()), 29u) << "19 at 96 dpi";
  }
  TFormStatus status(nullptr);
  {
    SCOPED_TRACE("status window");
    ExpectScales(status, 670, 62);
  }
  ChangeDpi(status, 144);
  EXPECT_EQ(status.LabelStatus->Left(), 48);
  EXPECT_EQ(status.LabelStatus->Top(), 48);
  // It grows by 20 pixels at 96 dpi, 30 at 144, and keeps what it grew by at another DPI.
  const int width = status.Width();
  std::string text = "C:\\";
  while (status.LabelStatus->Left() + status.LabelStatus->Width() <= status.Width()) {
    text += "W";
    status.LabelStatus->SetCaption(text);
  }
  status.SetStatus(text);
  EXPECT_EQ(status.Width(), width + 30);
  ChangeDpi(status, 96);
  ChangeDpi(status, 192);
  EXPECT_EQ(status.ClientWidth(), ScaleForDpi(670, 192) + 40);
}

}  // namespace
