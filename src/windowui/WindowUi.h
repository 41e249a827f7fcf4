// TWindowUi: the reports and questions of the install engine and of the uninstaller in
// windows: the status window (FormStatus), message boxes, the warning sound and the hourglass
// cursor. The wizard and the uninstaller both answer through it.
#pragma once

#include "InstallUi.h"

class TWindowUi : public IInstallUi {
public:
  void StatusText(const std::string& text) override;
  void StatusShow() override;
  void StatusHide() override;
  bool Ask(TQuestionKind kind, const std::string& text) override;
  void Beep() override;
  void Busy(bool busy) override;
  void Inform(const std::string& text, bool error) override;
};
