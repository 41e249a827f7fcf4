/*
 * Drives a real status window through the engine's ShowStatus and the form's SetStatus, and checks
 * visibility, place, width and text after the calls. In the fixture a call on the engine goes
 * through the recording UI and the window UI to the form, which the tests then read directly. The
 * last test builds the engine on a window UI that has no form.
 */
#include <gtest/gtest.h>

#include "InstallEngine.h"
#include "RecordingUi.h"
#include "Screen.h"
#include "WindowUi.h"
#include "frmStatus.h"

namespace {

// A status window of its own per test, handed to the engine's window UI.
class StatusWindow : public testing::Test {
protected:
  StatusWindow() : status(nullptr) {}

  // A text whose label reaches past the window's right edge by about `beyond` pixels.
  std::string TextBeyondEdge(int beyond) {
    // SetStatus first brings the label back to a short text. The loop then sets the caption
    // directly, because SetStatus may widen the window and so move the edge being measured. It
    // ends at the first "W" that reaches the mark, so the overshoot is less than one letter.
    std::string text = "C:\\";
    status.SetStatus(text);
    while (status.LabelStatus->Left() + status.LabelStatus->Width() < status.Width() + beyond) {
      text += "W";
      status.LabelStatus->SetCaption(text);
    }
    return text;
  }

  // Each object is built from the one above it, so the order must stay: members are constructed
  // top down and destroyed bottom up, which leaves the form until last.
  TFormStatus status;
  TWindowUi window{&status};
  TRecordingUi ui{window};
  TInstallEngine installer{ui};
};

TEST_F(StatusWindow, StartsHiddenWithItsLayout) {
  EXPECT_FALSE(status.Visible());
  EXPECT_EQ(status.ClientWidth(), 670);
  EXPECT_EQ(status.ClientHeight(), 62);
  EXPECT_EQ(status.Status(), "No action...");
  EXPECT_EQ(status.Label1->Caption(), "状态：");
  EXPECT_EQ(status.Label1->Left(), 16);
  EXPECT_EQ(status.Label1->Top(), 16);
  EXPECT_EQ(status.LabelStatus->Left(), 32);
  EXPECT_EQ(status.LabelStatus->Top(), 32);
  EXPECT_GT(status.LabelStatus->Width(), 0);
  const LONG_PTR style = GetWindowLongPtrA(status.Handle(), GWL_STYLE);
  EXPECT_EQ(style & WS_SYSMENU, 0) << "no system menu, no close box";
  EXPECT_NE(GetWindowLongPtrA(status.Handle(), GWL_EXSTYLE) & WS_EX_DLGMODALFRAME, 0);
}

TEST_F(StatusWindow, ShowStatusShowsWhenHiddenAndOnlyChangesTheTextWhenVisible) {
  installer.ShowStatus("创建目录 C:\\App...");
  EXPECT_TRUE(status.Visible());
  EXPECT_EQ(status.Status(), "创建目录 C:\\App...");
  // Centred on the desktop when first shown.
  EXPECT_EQ(status.Left(), (ScreenWidth() - status.Width()) / 2);

  // Moved off centre, so that a second call which centred the window again would show in Left and
  // Top.
  SetWindowPos(status.Handle(), nullptr, 5, 7, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
  installer.ShowStatus("复制文件 C:\\App\\a&b.exe...");
  EXPECT_EQ(status.Status(), "复制文件 C:\\App\\a&b.exe...");
  EXPECT_EQ(status.Left(), 5);
  EXPECT_EQ(status.Top(), 7);

  // Painted before returning: nothing is left for the message loop to paint.
  EXPECT_FALSE(GetUpdateRect(status.Handle(), nullptr, FALSE));
  // The label is a window with an update region of its own, so the form's check does not cover it.
  EXPECT_FALSE(GetUpdateRect(status.Label1->Handle(), nullptr, FALSE));

  status.Hide();
  installer.ShowStatus("again");
  EXPECT_TRUE(status.Visible());
}

TEST_F(StatusWindow, LongTextWidensBy20OncePerCallAndNeverShrinks) {
  installer.ShowStatus("short");
  const int width = status.Width();
  const int top = status.Top();
  const std::string longText = TextBeyondEdge(50);

  // The label ends at least 50 pixels past the starting width w. One call gives w + 20 and leaves
  // 30 or more cut off; the third call still finds the text too long at w + 40 and gives w + 60.
  status.SetStatus(longText);
  EXPECT_EQ(status.Width(), width + 20);
  EXPECT_EQ(status.Left(), (ScreenWidth() - (width + 20)) / 2);
  EXPECT_EQ(status.Top(), top);
  EXPECT_GT(status.LabelStatus->Left() + status.LabelStatus->Width(), status.Width())
      << "the end of the text is still cut off";

  status.SetStatus(longText);
  status.SetStatus(longText);
  EXPECT_EQ(status.Width(), width + 60);

  status.SetStatus("short");
  EXPECT_EQ(status.Width(), width + 60);
  EXPECT_EQ(status.ClientHeight(), 62);
}

TEST_F(StatusWindow, CloseRequestsAreRefused) {
  installer.ShowStatus("busy");
  status.Close();
  // The command a close box would send; it can arrive even though the window has no system menu.
  SendMessageA(status.Handle(), WM_SYSCOMMAND, SC_CLOSE, 0);
  EXPECT_TRUE(status.Visible());
  EXPECT_TRUE(IsWindow(status.Handle()));
}

TEST(StatusWindowAbsent, ShowStatusWithoutWindowDoesNothing) {
  // Passing means only that the call returns without a crash.
  TWindowUi window;
  TInstallEngine installer{window};
  installer.ShowStatus("nobody listens");
}

}  // namespace
