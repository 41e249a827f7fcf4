// TWindowUi: the reports and questions of the install engine and of the uninstaller in
// windows: the status window it is handed, message boxes, the warning sound and the hourglass
// cursor. The wizard and the uninstaller both answer through it.
#pragma once

#include "InstallUi.h"

class TFormStatus;

class TWindowUi : public IInstallUi {
public:
  // status is the window of the status reports; it stays its owner's, who hands over null
  // before it goes away. Without one the status reports show nothing.
  explicit TWindowUi(TFormStatus* status = nullptr) : FStatus(status) {}
  void SetStatusWindow(TFormStatus* status) { FStatus = status; }
  TFormStatus* StatusWindow() const { return FStatus; }

  void StatusText(const std::string& text) override;
  void StatusShow() override;
  void StatusHide() override;
  bool Ask(TQuestionKind kind, const std::string& text) override;
  void Beep() override;
  void Busy(bool busy) override;
  void Inform(const std::string& text, bool error) override;

private:
  TFormStatus* FStatus;
};
