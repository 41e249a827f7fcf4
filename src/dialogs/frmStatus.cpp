#include "frmStatus.h"

#include "GdiOwners.h"
#include "Screen.h"

TFormStatus* FormStatus = nullptr;

TFormStatus::TFormStatus(HWND owner) : TForm(owner, 670, 62, bsDialog) {
  Label1.reset(new TLabel(Handle(), Font(), 16, 16, 0, 0));
  Label1->SetCaption("状态：");
  LabelStatus.reset(new TGraphicLabel(Handle(), Font(), 32, 32));
  LabelStatus->SetCaption("No action...");
}

void TFormStatus::SetStatus(const std::string& text) {
  LabelStatus->SetCaption(text);
  if (LabelStatus->Left() + LabelStatus->Width() > Width()) {
    SetBounds((ScreenWidth() - (Width() + 20)) / 2, Top(), Width() + 20, Height());
    Repaint();
  }
}

void TFormStatus::FormClose(TCloseAction& action) { action = caNone; }

bool TFormStatus::HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) {
  if (msg == WM_PAINT) {
    TPaintDC dc(Handle());
    LabelStatus->Paint(dc.Get());
    result = 0;
    return true;
  }
  return TForm::HandleMessage(msg, wParam, lParam, result);
}
