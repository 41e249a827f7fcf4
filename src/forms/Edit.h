// TEdit: a one-line text box with a sunken border, painted in the window colour also when
// disabled (the text then turns grey).
#pragma once

#include <functional>

#include "Control.h"

class TFont;

enum TImeMode { imDontCare, imClose };

class TEdit : public TControl {
public:
  TEdit(HWND parent, const TFont& font, int left, int top, int width, int height);

  std::string Text() const { return Caption(); }
  void SetText(const std::string& text) { SetCaption(text); }

  // imClose: no input method works in this edit (its input context is removed).
  void SetImeMode(TImeMode mode);
  // The input method to switch to while the edit has the focus, by its description; nothing
  // happens when no installed input method has that description.
  void SetImeName(const std::string& name) { imeName_ = name; }

  // Runs each time the text has changed, by typing or from code.
  std::function<void()> OnChange;

  bool HandleNotify(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) override;
  HBRUSH CtlColor(HDC dc) override;

private:
  std::string imeName_;
  HKL layoutBeforeFocus_ = nullptr;
};

// The window colour for the background of edits and memos, grey text when disabled.
HBRUSH EditColor(HWND edit, HDC dc);
