/*
 * Shows progress text in a label that the form draws itself on WM_PAINT. Each widening is counted
 * in FGrown, which lets a DPI change reapply the total.
 */
#include "frmStatus.h"

#include "GdiOwners.h"
#include "Screen.h"

TFormStatus::TFormStatus(HWND owner) : TForm(owner, 670, 62, bsDialog) {
  Label1.reset(new TLabel(Handle(), Font(), 16, 16, 0, 0));
  Label1->SetCaption("状态：");
  LabelStatus.reset(new TGraphicLabel(Handle(), Font(), Scale(32), Scale(32)));
  LabelStatus->SetCaption("No action...");
}

void TFormStatus::SetStatus(const std::string& text) {
  LabelStatus->SetCaption(text);
  if (LabelStatus->Left() + LabelStatus->Width() > Width()) {
    // One step per call: at 96 dpi a width of 670 becomes 690, even when the label ends at 700.
    const int step = Scale(kGrowth);
    SetBounds((ScreenWidth() - (Width() + step)) / 2, Top(), Width() + step, Height());
    ++FGrown;
    Repaint();
  }
}

void TFormStatus::ApplyDpi(int dpi) {
  // The base goes first so that Scale below uses the new DPI.
  TForm::ApplyDpi(dpi);
  LabelStatus->SetPlace(Scale(32), Scale(32));
  LabelStatus->SetCaption(LabelStatus->Caption());
  // The widths it has grown by, at the new DPI.
  if (FGrown > 0) SetBounds(Left(), Top(), Width() + Scale(kGrowth * FGrown), Height());
}

void TFormStatus::FormClose(TCloseAction& action) { action = caNone; }

bool TFormStatus::HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) {
  if (msg == WM_PAINT) {
    // TPaintDC must be made even for an empty label: it validates the window, and without that
    // WM_PAINT would keep coming.
    TPaintDC dc(Handle());
    LabelStatus->Paint(dc.Get());
    result = 0;
    return true;
  }
  return TForm::HandleMessage(msg, wParam, lParam, result);
}
