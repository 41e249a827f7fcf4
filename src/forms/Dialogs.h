// Message dialogs: the platform's message box with a kind (its icon and title) and a set of
// buttons. The box is owned by the active window of the program, and every window of the
// thread stays disabled until it is answered.
#pragma once

#include <string>

enum TMsgDlgType { mtWarning, mtError, mtInformation, mtConfirmation };
enum TMsgDlgButtons { mbOK, mbYesNo };

// Shows the text and returns the button pressed: mrOk, mrYes or mrNo (TModalResult).
int MessageDlg(const std::string& text, TMsgDlgType type, TMsgDlgButtons buttons);

// How the program reports an error: the default beep, then the message in an error box with
// one OK button.
void ShowErrorMessage(const std::string& text);
