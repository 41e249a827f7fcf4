// TCheckBox: a check box that the user checks and unchecks; it takes its parent's colour.
#pragma once

#include "Control.h"

class TFont;

class TCheckBox : public TControl {
public:
  TCheckBox(HWND parent, const TFont& font, int left, int top, int width, int height);

  bool Checked() const;
  void SetChecked(bool checked);
};
