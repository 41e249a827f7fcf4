/*
 * Passes progress reports to the status form, if one is set, and turns questions and messages into
 * dialogs.
 */
#include "WindowUi.h"

#include <windows.h>

#include "Dialogs.h"
#include "Screen.h"
#include "frmStatus.h"

void TWindowUi::StatusText(const std::string& text) {
  if (FStatus == nullptr) return;
  FStatus->SetStatus(text);
  // The text is set first, so a hidden window appears with the new text.
  if (!FStatus->Visible()) FStatus->Show();
}

void TWindowUi::StatusShow() {
  if (FStatus != nullptr) FStatus->Show();  // painted at once
}

void TWindowUi::StatusHide() {
  if (FStatus != nullptr && FStatus->Visible()) FStatus->Hide();
}

bool TWindowUi::Ask(TQuestionKind kind, const std::string& text) {
  // Any result other than mrYes counts as a no.
  return MessageDlg(text, kind == qkWarning ? mtWarning : mtConfirmation, mbYesNo) == mrYes;
}

void TWindowUi::Beep() { MessageBeep(0); }

// Calls are not counted here: one Busy(false) requests the default cursor, even after two
// Busy(true).
void TWindowUi::Busy(bool busy) { SetScreenCursor(busy ? crHourGlass : crDefault); }

void TWindowUi::Inform(const std::string& text, bool error) {
  if (error) {
    ShowErrorMessage(text);
  } else {
    MessageDlg(text, mtInformation, mbOK);
  }
}
