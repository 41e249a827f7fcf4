/*
 * Carries reports to the status window and questions to message boxes; without a status window,
 * the status calls do nothing.
 */
#include "WizardUi.h"

#include <windows.h>

#include "Dialogs.h"
#include "Screen.h"
#include "frmStatus.h"

void TWizardUi::StatusText(const std::string& text) {
  if (FormStatus == nullptr) return;
  // Set before Show, so a hidden window opens with the new text.
  FormStatus->SetStatus(text);
  if (!FormStatus->Visible()) FormStatus->Show();
}

void TWizardUi::StatusShow() {
  if (FormStatus != nullptr) FormStatus->Show();  // painted at once
}

void TWizardUi::StatusHide() {
  if (FormStatus != nullptr && FormStatus->Visible()) FormStatus->Hide();
}

bool TWizardUi::Ask(TQuestionKind kind, const std::string& text) {
  // Any result but mrYes counts as a refusal.
  return MessageDlg(text, kind == qkWarning ? mtWarning : mtConfirmation, mbYesNo) == mrYes;
}

void TWizardUi::Beep() { MessageBeep(0); }

void TWizardUi::Busy(bool busy) { SetScreenCursor(busy ? crHourGlass : crDefault); }
