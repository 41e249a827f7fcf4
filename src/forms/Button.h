// TButton: a push button. Its click action (Click) is the same for a user's click and a
// click from code: it sets the form's ModalResult when the button has one, then runs
// OnClick. An exception from OnClick during a user's click stops at the window procedure
// and goes to the application's handler; from code it goes to the caller.
#pragma once

#include <functional>

#include "Control.h"

class TFont;

class TButton : public TControl {
public:
  // The caption may hold "&" before its accelerator character. A default button is the one
  // Enter presses on its form.
  TButton(HWND parent, const TFont& font, int left, int top, int width, int height,
          const std::string& caption, bool isDefault = false);

  void Click();
  bool Default() const;

  std::function<void()> OnClick;
  int ModalResult = 0;

  bool HandleNotify(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) override;
};
