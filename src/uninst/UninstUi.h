// TUninstWindowUi: the uninstaller's reports and questions in windows: the status window
// (FormStatus), message boxes, the warning sound and the hourglass cursor.
#pragma once

#include "Uninstaller.h"

class TUninstWindowUi : public IUninstUi {
public:
  void StatusText(const std::string& text) override;
  void StatusShow() override;
  void StatusHide() override;
  bool Ask(TQuestionKind kind, const std::string& text) override;
  void Beep() override;
  void Busy(bool busy) override;
  void Inform(const std::string& text, bool error) override;
};

// The program: the install folder from the command line (its only argument, else the
// program's own folder). Returns the exit code: 0 when the uninstall ran, 1 when nothing was
// changed, 2 after an error.
int RunUninstaller(const char* commandLine);
