// An install engine's reports and questions for a test without a wizard: every report and
// question is kept in order, and each goes on to the UI it is handed (a TWindowUi on the
// test's own status window, so that the window, the cursor and the message boxes show as
// in the program); without one every question is answered with Answer.
#pragma once

#include <string>
#include <vector>

#include "InstallUi.h"

class TRecordingUi : public IInstallUi {
public:
  TRecordingUi() = default;
  explicit TRecordingUi(IInstallUi& through) : FThrough(&through) {}

  void StatusText(const std::string& text) override {
    Calls.push_back("status " + text);
    if (FThrough) FThrough->StatusText(text);
  }
  void StatusShow() override {
    Calls.push_back("show");
    if (FThrough) FThrough->StatusShow();
  }
  void StatusHide() override {
    Calls.push_back("hide");
    if (FThrough) FThrough->StatusHide();
  }
  bool Ask(TQuestionKind kind, const std::string& text) override {
    Calls.push_back((kind == qkWarning ? "warn " : "confirm ") + text);
    return FThrough ? FThrough->Ask(kind, text) : Answer;
  }
  void Beep() override {
    Calls.push_back("beep");
    if (FThrough) FThrough->Beep();
  }
  void Busy(bool busy) override {
    Calls.push_back(busy ? "busy" : "idle");
    if (FThrough) FThrough->Busy(busy);
  }
  void Inform(const std::string& text, bool error) override {
    Calls.push_back((error ? "error " : "inform ") + text);
    if (FThrough) FThrough->Inform(text, error);
  }

  bool Answer = true;              // the answer to every question without a UI behind
  std::vector<std::string> Calls;  // every report and question, in order

private:
  IInstallUi* FThrough = nullptr;
};
