#include "GraphicLabel.h"

#include <algorithm>

#include "Font.h"

TGraphicLabel::TGraphicLabel(HWND parent, const TFont& font, int left, int top)
    : parent_(parent), font_(font), left_(left), top_(top) {}

void TGraphicLabel::SetCaption(const std::string& text) {
  const int oldWidth = width_, oldHeight = height_;
  caption_ = text;
  HDC dc = GetDC(parent_);
  HGDIOBJ oldFont = SelectObject(dc, font_.Handle());
  SIZE size = {0, 0};
  TEXTMETRICA metrics = {};
  GetTextMetricsA(dc, &metrics);
  GetTextExtentPoint32A(dc, caption_.data(), static_cast<int>(caption_.size()), &size);
  width_ = size.cx;
  height_ = metrics.tmHeight;
  if (IsWindowVisible(parent_)) Draw(dc, std::max(oldWidth, width_), std::max(oldHeight, height_));
  SelectObject(dc, oldFont);
  ReleaseDC(parent_, dc);
}

void TGraphicLabel::Paint(HDC dc) const {
  HGDIOBJ oldFont = SelectObject(dc, font_.Handle());
  Draw(dc, width_, height_);
  SelectObject(dc, oldFont);
}

void TGraphicLabel::Draw(HDC dc, int clearWidth, int clearHeight) const {
  // The text on the form's face colour; the opaque rectangle also wipes the tail of a longer
  // text shown before.
  const RECT area = {left_, top_, left_ + clearWidth, top_ + clearHeight};
  SetBkColor(dc, GetSysColor(COLOR_BTNFACE));
  SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
  ExtTextOutA(dc, left_, top_, ETO_OPAQUE, &area, caption_.data(),
              static_cast<UINT>(caption_.size()), nullptr);
}
