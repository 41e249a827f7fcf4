// TPanel: a child window that groups controls, painted in one colour with up to two bevels
// (outer and inner, each a one-pixel frame). It hands its children's notifications to their
// objects and gives its colour to children that take their parent's (labels, check boxes).
// It refuses every close request: only its form's end destroys it.
#pragma once

#include "Control.h"

enum TPanelBevel { bvNone, bvLowered, bvRaised };

struct TPanelOptions {
  TPanelBevel bevelOuter = bvRaised;
  TPanelBevel bevelInner = bvNone;
  int color = COLOR_BTNFACE;  // a system colour index (clCaptionText is COLOR_CAPTIONTEXT)
  bool visible = true;        // false: made hidden (nothing of the parent is painted again)
};

class TPanel : public TControl {
public:
  TPanel(HWND parent, int left, int top, int width, int height,
         TPanelOptions options = TPanelOptions());

  TPanelBevel BevelOuter() const { return options_.bevelOuter; }
  TPanelBevel BevelInner() const { return options_.bevelInner; }
  COLORREF Color() const { return GetSysColor(options_.color); }

protected:
  bool HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) override;

private:
  void Paint(HDC dc);
  TPanelOptions options_;
};
