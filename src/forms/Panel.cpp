#include "Panel.h"

#include "GdiOwners.h"

namespace {
const char kPanelClass[] = "TavrickPanel";

// One frame of one pixel: the top and left edges in one colour, the bottom and right ones in
// the other; the rectangle shrinks by one pixel on each side.
void Frame3D(HDC dc, RECT& r, int topLeft, int bottomRight) {
  HBRUSH tl = GetSysColorBrush(topLeft);
  HBRUSH br = GetSysColorBrush(bottomRight);
  RECT e;
  SetRect(&e, r.left, r.top, r.right, r.top + 1);
  FillRect(dc, &e, tl);
  SetRect(&e, r.left, r.top, r.left + 1, r.bottom);
  FillRect(dc, &e, tl);
  SetRect(&e, r.left, r.bottom - 1, r.right, r.bottom);
  FillRect(dc, &e, br);
  SetRect(&e, r.right - 1, r.top, r.right, r.bottom);
  FillRect(dc, &e, br);
  InflateRect(&r, -1, -1);
}

void DrawBevel(HDC dc, RECT& r, TPanelBevel bevel) {
  if (bevel == bvRaised) Frame3D(dc, r, COLOR_BTNHIGHLIGHT, COLOR_BTNSHADOW);
  if (bevel == bvLowered) Frame3D(dc, r, COLOR_BTNSHADOW, COLOR_BTNHIGHLIGHT);
}
}  // namespace

TPanel::TPanel(HWND parent, int left, int top, int width, int height, TPanelOptions options)
    : options_(options) {
  const DWORD visible = options.visible ? WS_VISIBLE : 0;
  CreateOwnWindow(kPanelClass, nullptr, WS_EX_CONTROLPARENT,
                  WS_CHILD | visible | WS_CLIPSIBLINGS | WS_CLIPCHILDREN, left, top, width, height,
                  parent, NewControlId());
}

void TPanel::Paint(HDC dc) {
  RECT r;
  GetClientRect(handle_, &r);
  FillRect(dc, &r, GetSysColorBrush(options_.color));
  DrawBevel(dc, r, options_.bevelOuter);
  DrawBevel(dc, r, options_.bevelInner);
}

bool TPanel::HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) {
  if (ForwardToChild(msg, wParam, lParam, result, GetSysColorBrush(options_.color),
                     Color())) {
    return true;
  }
  switch (msg) {
    case WM_ERASEBKGND:
      result = 1;  // WM_PAINT fills the whole panel
      return true;
    case WM_PAINT: {
      TPaintDC dc(handle_);
      Paint(dc.Get());
      result = 0;
      return true;
    }
    case WM_SIZE:
      InvalidateRect(handle_, nullptr, TRUE);  // the bevels move with the edges
      return false;
    case WM_CLOSE:
      // A multi-line edit asks its parent to close when Esc is pressed in it; the default
      // answer would destroy the panel and the page on it. A panel is never closed.
      result = 0;
      return true;
    default:
      return false;
  }
}
