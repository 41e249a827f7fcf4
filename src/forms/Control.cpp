#include "Control.h"

#include "Font.h"

TControl::~TControl() {
  if (handle_ != nullptr && IsWindow(handle_)) DestroyWindow(handle_);
}

namespace {
RECT PlaceInParent(HWND handle) {
  RECT r = {};
  GetWindowRect(handle, &r);
  HWND parent = GetParent(handle);
  if (parent != nullptr && (GetWindowLongPtrA(handle, GWL_STYLE) & WS_CHILD)) {
    MapWindowPoints(HWND_DESKTOP, parent, reinterpret_cast<POINT*>(&r), 2);
  }
  return r;
}
}  // namespace

int TControl::Left() const { return PlaceInParent(handle_).left; }
int TControl::Top() const { return PlaceInParent(handle_).top; }
int TControl::Width() const {
  RECT r = PlaceInParent(handle_);
  return r.right - r.left;
}
int TControl::Height() const {
  RECT r = PlaceInParent(handle_);
  return r.bottom - r.top;
}

void TControl::SetBounds(int left, int top, int width, int height) {
  MoveWindow(handle_, left, top, width, height, TRUE);
}

std::string TControl::Caption() const {
  int len = GetWindowTextLengthA(handle_);
  std::string text(static_cast<size_t>(len) + 1, '\0');
  len = GetWindowTextA(handle_, &text[0], len + 1);
  text.resize(len > 0 ? static_cast<size_t>(len) : 0);
  return text;
}

void TControl::SetCaption(const std::string& text) { SetWindowTextA(handle_, text.c_str()); }

bool TControl::Visible() const {
  return (GetWindowLongPtrA(handle_, GWL_STYLE) & WS_VISIBLE) != 0;
}
void TControl::SetVisible(bool visible) { ShowWindow(handle_, visible ? SW_SHOW : SW_HIDE); }

bool TControl::Enabled() const { return IsWindowEnabled(handle_) != 0; }
void TControl::SetEnabled(bool enabled) { EnableWindow(handle_, enabled ? TRUE : FALSE); }

void TControl::SetFont(const TFont& font) {
  SendMessageA(handle_, WM_SETFONT, reinterpret_cast<WPARAM>(font.Handle()), TRUE);
}

void TControl::Repaint() {
  RedrawWindow(handle_, nullptr, nullptr,
               RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN | RDW_UPDATENOW);
}

HINSTANCE ProgramInstance() { return GetModuleHandleA(nullptr); }
