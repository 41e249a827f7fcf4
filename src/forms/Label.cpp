#include "Label.h"

#include "Font.h"
#include "GdiOwners.h"

TLabel::TLabel(HWND parent, const TFont& font, int left, int top, int width, int height,
               TLabelOptions options)
    : font_(font), options_(options) {
  DWORD style = WS_CHILD | WS_VISIBLE;
  if (options.alignment == taRightJustify) {
    style |= SS_RIGHT;
  } else {
    style |= options.wordWrap ? SS_LEFT : SS_LEFTNOWORDWRAP;
  }
  if (!options.showAccelChar) style |= SS_NOPREFIX;
  CreateControlWindow(0, "STATIC", "", style, left, top, width, height, parent, nullptr);
  SetFont(font);
  if (options_.autoSize) AdjustSize();
}

void TLabel::SetCaption(const std::string& text) {
  if (!options_.autoSize) {
    TControl::SetCaption(text);
    return;
  }
  // Resize first without redrawing, then set the text, which paints the label in its new
  // size; the strip a shorter label leaves uncovered is painted over in the parent's colour.
  // This keeps a caption change to one paint, which matters while the installation shows a
  // text per step without returning to the message loop.
  const RECT old = {Left(), Top(), Left() + Width(), Top() + Height()};
  const SIZE size = TextSize(text);
  if (size.cx != old.right - old.left || size.cy != old.bottom - old.top) {
    SetWindowPos(handle_, nullptr, 0, 0, size.cx, size.cy,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOREDRAW);
  }
  TControl::SetCaption(text);
  UpdateWindow(handle_);
  if (old.left + size.cx < old.right || old.top + size.cy < old.bottom) {
    HWND parent = GetParent(handle_);
    TWindowDC dc(parent);
    HBRUSH brush = reinterpret_cast<HBRUSH>(
        SendMessageA(parent, WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(dc.Get()),
                     reinterpret_cast<LPARAM>(handle_)));
    if (brush == nullptr) brush = GetSysColorBrush(COLOR_BTNFACE);
    RECT right = {old.left + size.cx, old.top, old.right, old.bottom};
    RECT below = {old.left, old.top + size.cy, old.right, old.bottom};
    FillRect(dc.Get(), &right, brush);
    FillRect(dc.Get(), &below, brush);
  }
}

HBRUSH TLabel::CtlColor(HDC dc) {
  // Decided at each paint, so a change of the system's colours is followed.
  if (options_.contrastText) SetTextColor(dc, ContrastingTextColor(GetBkColor(dc)));
  return nullptr;
}

void TLabel::AdjustSize() {
  const SIZE size = TextSize(Caption());
  SetBounds(Left(), Top(), size.cx, size.cy);
}

SIZE TLabel::TextSize(const std::string& text) {
  TWindowDC dc(handle_);
  TSelectObject font(dc.Get(), font_.Handle());
  RECT r = {0, 0, options_.wordWrap ? Width() : 0, 0};
  UINT format = DT_CALCRECT | DT_NOCLIP | (options_.wordWrap ? DT_WORDBREAK : DT_SINGLELINE);
  if (!options_.showAccelChar) format |= DT_NOPREFIX;
  // An empty caption still has the height of one line.
  DrawTextA(dc.Get(), text.empty() ? " " : text.c_str(), -1, &r, format);
  if (text.empty()) r.right = 0;
  return SIZE{r.right, r.bottom};
}
