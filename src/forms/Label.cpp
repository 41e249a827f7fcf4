#include "Label.h"

#include <algorithm>

#include "Font.h"
#include "GdiOwners.h"
#include "SysWindows.h"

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

void TLabel::ApplyDpi(int dpi) {
  TControl::ApplyDpi(dpi);
  if (options_.autoSize) AdjustSize();
}

void TLabel::ArrangeAfterDpi() {
  if (!options_.autoSize) FitText();
}

void TLabel::SetCaption(const std::string& text) {
  if (!options_.autoSize) {
    TControl::SetCaption(text);
    FitText();
    return;
  }
  // Resize first without redrawing, then set the text, which paints the label in its new
  // size; the strip a shorter label leaves uncovered is painted over in the parent's colour.
  // This keeps a caption change to one paint, which matters while the installation shows a
  // text per step without returning to the message loop.
  const RECT old = {Left(), Top(), Left() + Width(), Top() + Height()};
  const SIZE size = TextSize(text, 0);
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
  const SIZE size = TextSize(Caption(), Width());
  SetBounds(Left(), Top(), size.cx, size.cy);
}

void TLabel::FitText() {
  if (!HasLayoutPlace()) return;
  RECT place = ScaledPlace();
  const std::string text = Caption();
  if (!text.empty()) {
    const SIZE need = TextSize(text, place.right - place.left);
    // The room: the parent's client area, less what the visible controls beside the label
    // (on its side of growth) and below it take.
    HWND parent = GetParent(handle_);
    RECT room = {};
    GetClientRect(parent, &room);
    const bool toLeft = options_.alignment == taRightJustify;
    for (HWND other = GetWindow(parent, GW_CHILD); other != nullptr;
         other = GetWindow(other, GW_HWNDNEXT)) {
      if (other == handle_ || !(GetWindowLongPtrA(other, GWL_STYLE) & WS_VISIBLE)) continue;
      RECT r = {};
      GetWindowRect(other, &r);
      MapWindowPoints(HWND_DESKTOP, parent, reinterpret_cast<POINT*>(&r), 2);
      const bool besideRows = r.top < place.bottom && r.bottom > place.top;
      const bool belowColumns = r.left < place.right && r.right > place.left;
      if (besideRows && !toLeft && r.left >= place.right && r.left < room.right) room.right = r.left;
      if (besideRows && toLeft && r.right <= place.left && r.right > room.left) room.left = r.right;
      if (belowColumns && r.top >= place.bottom && r.top < room.bottom) room.bottom = r.top;
    }
    const int width = place.right - place.left;
    if (need.cx > width) {
      if (toLeft) {
        place.left = std::max<LONG>(room.left, place.right - need.cx);
      } else {
        place.right = std::min<LONG>(room.right, place.left + need.cx);
      }
    }
    if (need.cy > place.bottom - place.top) {
      place.bottom = std::min<LONG>(room.bottom, place.top + need.cy);
    }
  }
  if (place.left != Left() || place.top != Top() || place.right - place.left != Width() ||
      place.bottom - place.top != Height()) {
    MoveWindow(handle_, place.left, place.top, place.right - place.left,
               place.bottom - place.top, TRUE);
  }
}

SIZE TLabel::TextSize(const std::string& text, int wrapWidth) {
  TWindowDC dc(handle_);
  TSelectObject font(dc.Get(), font_.Handle());
  RECT r = {0, 0, options_.wordWrap ? wrapWidth : 0, 0};
  UINT format = DT_CALCRECT | DT_NOCLIP | (options_.wordWrap ? DT_WORDBREAK : DT_SINGLELINE);
  if (!options_.showAccelChar) format |= DT_NOPREFIX;
  // An empty caption still has the height of one line.
  SysDrawText(dc.Get(), text.empty() ? std::string(" ") : text, r, format);
  if (text.empty()) r.right = 0;
  return SIZE{r.right, r.bottom};
}
