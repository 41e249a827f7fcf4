// How the install engine and the uninstaller report and ask. They know no window: the
// programs answer with the status window and message boxes (TWindowUi), tests without windows.
#pragma once

#include <string>

// The kind of a yes/no question, which decides how it is presented.
enum TQuestionKind { qkWarning, qkConfirmation };

class IInstallUi {
public:
  virtual ~IInstallUi() = default;
  // Puts a one-line progress text into the status report and shows it.
  virtual void StatusText(const std::string& text) = 0;
  // Shows the status report with the text it has.
  virtual void StatusShow() = 0;
  // Hides the status report (nothing when it is not shown).
  virtual void StatusHide() = 0;
  // Asks a question; true for yes.
  virtual bool Ask(TQuestionKind kind, const std::string& text) = 0;
  // The warning sound that goes before a question about running work.
  virtual void Beep() = 0;
  // Busy work begins (true) or has ended (false): the hourglass cursor and back.
  virtual void Busy(bool busy) = 0;
  // A report that the user acknowledges with OK, shown as an error when error is true.
  virtual void Inform(const std::string& text, bool error) = 0;
};
