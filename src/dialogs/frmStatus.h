// frmStatus: the status window, one line of progress text while the installation runs.
// It repaints itself at once whenever its text changes, because the installation runs on
// the GUI thread without returning to the message loop.
#pragma once

#include <memory>
#include <string>

#include "Form.h"
#include "GraphicLabel.h"
#include "Label.h"

class TFormStatus : public TForm {
public:
  explicit TFormStatus(HWND owner);

  // Sets the text; when the label then reaches past the window's width, the window grows by
  // 20 pixels at 96 dpi (once per call) and is centred again horizontally.
  void SetStatus(const std::string& text);
  std::string Status() const { return LabelStatus->Caption(); }
  // Also the status text's place and the widths the window has grown by.
  void ApplyDpi(int dpi) override;

  std::unique_ptr<TLabel> Label1;
  // Painted by the window itself: it changes once or twice per installation step.
  std::unique_ptr<TGraphicLabel> LabelStatus;

protected:
  // The user cannot close the window.
  void FormClose(TCloseAction& action) override;
  bool HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) override;

private:
  static constexpr int kGrowth = 20;  // pixels at 96 dpi
  int FGrown = 0;                     // how many times the window has grown
};
