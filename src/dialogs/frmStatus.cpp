#include "frmStatus.h"

#include "Screen.h"
#include "frmMain.h"

TFormStatus* FormStatus = nullptr;

TFormStatus::TFormStatus(HWND owner) : TForm(owner, 670, 62, bsDialog) {
  Label1.reset(new TLabel(Handle(), Font(), 16, 16, 0, 0));
  Label1->SetCaption("状态：");
  TLabelOptions status;
  status.showAccelChar = false;  // paths may hold "&"
  LabelStatus.reset(new TLabel(Handle(), Font(), 32, 32, 0, 0, status));
  LabelStatus->SetCaption("No action...");
}

void TFormStatus::SetStatus(const std::string& text) {
  LabelStatus->SetCaption(text);
  if (LabelStatus->Left() + LabelStatus->Width() > Width()) {
    SetBounds((ScreenWidth() - (Width() + 20)) / 2, Top(), Width() + 20, Height());
    Repaint();
  }
  LabelStatus->Repaint();
}

void TFormStatus::FormClose(TCloseAction& action) { action = caNone; }

void TFormInstaller::ShowStatus(const std::string& text) {
  if (FormStatus == nullptr) return;
  FormStatus->SetStatus(text);
  if (!FormStatus->Visible()) FormStatus->Show();
}
