// TMemo: a read-only multi-line text box with a vertical scroll bar; long lines wrap.
#pragma once

#include "Control.h"

class TFont;

class TMemo : public TControl {
public:
  TMemo(HWND parent, const TFont& font, int left, int top, int width, int height);

  std::string Text() const { return Caption(); }
  // Puts the text in as it stands, with every lone CR or LF made a CR LF (a NUL ends it).
  // Raises an error when the control cannot take the text.
  void SetText(const std::string& text);
  // Loads a whole file as text in the system code page; a file that cannot be read raises
  // the file layer's error.
  void LoadFromFile(const std::string& fileName);

  HBRUSH CtlColor(HDC dc) override;
};
