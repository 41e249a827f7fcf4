/*
 * Measures a caption in its font and draws it on the parent's client area, both at once from
 * SetCaption and later through Paint; both paths end in Draw.
 */
#include "GraphicLabel.h"

#include <algorithm>

#include "Font.h"
#include "GdiOwners.h"
#include "SysWindows.h"

TGraphicLabel::TGraphicLabel(HWND parent, const TFont& font, int left, int top)
    : parent_(parent), font_(font), left_(left), top_(top) {}

void TGraphicLabel::SetCaption(const std::string& text) {
  // Kept before the new size replaces them: going from 200 to 120 pixels wide, Draw must still
  // clear 200.
  const int oldWidth = width_, oldHeight = height_;
  caption_ = text;
  TWindowDC dc(parent_);
  TSelectObject font(dc.Get(), font_.Handle());
  TEXTMETRICA metrics = {};
  GetTextMetricsA(dc.Get(), &metrics);
  const SIZE size = SysTextExtent(dc.Get(), caption_);
  width_ = size.cx;
  // From the font, not the text, so an empty caption keeps a line's height.
  height_ = metrics.tmHeight;
  // With the parent hidden, only the size is updated.
  if (IsWindowVisible(parent_))
    Draw(dc.Get(), std::max(oldWidth, width_), std::max(oldHeight, height_));
}

void TGraphicLabel::SetPlace(int left, int top) {
  left_ = left;
  top_ = top;
}

void TGraphicLabel::Paint(HDC dc) const {
  TSelectObject font(dc, font_.Handle());
  Draw(dc, width_, height_);
}

void TGraphicLabel::Draw(HDC dc, int clearWidth, int clearHeight) const {
  // The text on the form's face colour; the opaque rectangle also wipes the tail of a longer
  // text shown before.
  const RECT area = {left_, top_, left_ + clearWidth, top_ + clearHeight};
  SetBkColor(dc, GetSysColor(COLOR_BTNFACE));
  SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
  SysExtTextOut(dc, left_, top_, ETO_OPAQUE, &area, caption_);
}
