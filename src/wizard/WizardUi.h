// TWizardUi: the install engine's reports and questions in the wizard's own windows: the
// status window (FormStatus), message boxes, the warning sound and the hourglass cursor.
#pragma once

#include "InstallUi.h"

class TWizardUi : public IInstallUi {
public:
  void StatusText(const std::string& text) override;
  void StatusShow() override;
  void StatusHide() override;
  bool Ask(TQuestionKind kind, const std::string& text) override;
  void Beep() override;
  void Busy(bool busy) override;
};
