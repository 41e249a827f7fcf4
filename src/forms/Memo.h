// TMemo: a read-only multi-line text box with a vertical scroll bar; long lines wrap. The
// keys that move between the form's controls stay the form's: Tab and Shift+Tab move on from
// the box, Enter presses the default button and Esc is the form's (a plain edit control
// would keep Tab, and ask its parent to close on Esc); the arrow and page keys scroll it.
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
  // Loads a whole file as text of code page 936; a file that cannot be read raises
  // the file layer's error.
  void LoadFromFile(const std::string& fileName);

  HBRUSH CtlColor(HDC dc) override;

private:
  static LRESULT CALLBACK MemoProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
  static WNDPROC gEditProc;  // the edit control class's own window procedure
};
