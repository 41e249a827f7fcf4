/*
 * Ties each window to its C++ object through a window property, which FromHandle reads to route
 * messages. System controls are created by CreateControlWindow and keep their own window
 * procedure; their notifications and colour requests reach the object when the parent's handler
 * calls ForwardToChild. Windows from CreateOwnWindow run OwnWindowProc, which offers each message
 * to HandleMessage first. Children remember their unscaled place and their font, so that ApplyDpi
 * can lay them out again.
 */
#include "Control.h"

#include "Application.h"
#include "Dpi.h"
#include "Errors.h"
#include "Font.h"
#include "SysWindows.h"

namespace {
// The window property that holds a window's object.
const char kObjectProp[] = "TavrickControl";

// The window's rectangle in its parent's client coordinates. A window without WS_CHILD stays in
// screen coordinates, since GetParent may return its owner there. The RECT is mapped as two
// points.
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

TControl::~TControl() { DestroyHandle(); }

void TControl::DestroyHandle() {
  if (handle_ == nullptr) return;
  HWND handle = handle_;
  // Cleared first, so a call that comes back here during the destruction returns at once.
  handle_ = nullptr;
  // A parent may have destroyed the window already, and the system may have reused the handle
  // value: only a window that still carries this object is destroyed. With the property removed
  // first, the messages of the destruction no longer reach the object.
  if (IsWindow(handle) && GetPropA(handle, kObjectProp) == this) {
    RemovePropA(handle, kObjectProp);
    DestroyWindow(handle);
  }
}

TControl* TControl::FromHandle(HWND handle) {
  if (handle == nullptr) return nullptr;
  return static_cast<TControl*>(GetPropA(handle, kObjectProp));
}

void TControl::Attach(HWND handle) {
  handle_ = handle;
  if (handle == nullptr) {
    // A control or form without its window cannot work; no later step would say why.
    const DWORD code = GetLastError();
    throw Exception(code != 0 ? FormatMsg("Cannot create window. %s", SysErrorMessage(code))
                              : std::string("Cannot create window"));
  }
  SetPropA(handle, kObjectProp, this);
}

// The rectangle to create a window with. A window without WS_CHILD takes the values as they are;
// for a child they are kept as design units and scaled to the parent's DPI.
RECT TControl::PlaceChild(DWORD style, HWND parent, int left, int top, int width, int height) {
  if (!(style & WS_CHILD)) return RECT{left, top, left + width, top + height};
  TControl* owner = FromHandle(parent);
  dpi_ = owner != nullptr ? owner->dpi_ : WindowDpi(parent);
  place_ = TLayoutPlace{left, top, width, height};
  hasPlace_ = true;
  return ScaledPlace();
}

// Left and width are scaled separately, not the right edge, so controls of equal design width get
// equal pixel widths wherever they stand.
RECT TControl::ScaledPlace() const {
  const int left = Scale(place_.left), top = Scale(place_.top);
  return RECT{left, top, left + Scale(place_.width), top + Scale(place_.height)};
}

int TControl::Scale(int value) const { return ScaleForDpi(value, dpi_); }

void TControl::CreateControlWindow(DWORD exStyle, const char* className, const char* caption,
                                   DWORD style, int left, int top, int width, int height,
                                   HWND parent, HMENU menuOrId) {
  const RECT r = PlaceChild(style, parent, left, top, width, height);
  // Clears an older error, so that the code Attach reports belongs to this creation.
  SetLastError(0);
  Attach(SysCreateWindow(exStyle, className, caption, style, r.left, r.top, r.right - r.left,
                         r.bottom - r.top, parent, menuOrId, ProgramInstance(), nullptr));
}

// The object travels as the creation parameter, because the window procedure runs before the
// creating call returns. When this is called from a constructor, those first messages reach only
// the overrides of the classes constructed so far.
HWND TControl::CreateOwnWindow(const char* className, HBRUSH background, DWORD exStyle,
                               DWORD style, int left, int top, int width, int height,
                               HWND parent, HMENU menuOrId) {
  SysRegisterClass(ProgramInstance(), className, &TControl::OwnWindowProc, background);
  const RECT r = PlaceChild(style, parent, left, top, width, height);
  SetLastError(0);
  Attach(SysCreateWindow(exStyle, className, "", style, r.left, r.top, r.right - r.left,
                         r.bottom - r.top, parent, menuOrId, ProgramInstance(), this));
  return handle_;
}

// The defaults decline: false leaves the message to the caller's own handling, and a null brush
// leaves the colour to the parent.
bool TControl::HandleMessage(UINT, WPARAM, LPARAM, LRESULT&) { return false; }
bool TControl::HandleNotify(UINT, WPARAM, LPARAM, LRESULT&) { return false; }
HBRUSH TControl::CtlColor(HDC) { return nullptr; }

LRESULT CALLBACK TControl::OwnWindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_NCCREATE) {
    // The wide and the ANSI form of the structure keep the creation parameter alike.
    auto* create = reinterpret_cast<CREATESTRUCTA*>(lParam);
    auto* control = static_cast<TControl*>(create->lpCreateParams);
    if (control != nullptr) {
      // Bound here and not only in Attach, so that HandleMessage already sees WM_NCCREATE and
      // WM_CREATE with a valid handle_. A message sent before this one finds no object and gets
      // the default handling.
      control->handle_ = hwnd;
      SetPropA(hwnd, kObjectProp, control);
    }
  }
  TControl* control = FromHandle(hwnd);
  // The object was looked up above, so it still receives this last message although the property
  // is gone.
  if (msg == WM_NCDESTROY) RemovePropA(hwnd, kObjectProp);
  if (control != nullptr) {
    // No exception may unwind through the system's frames.
    try {
      LRESULT result = 0;
      if (control->HandleMessage(msg, wParam, lParam, result)) return result;
    } catch (...) {
      Application::HandleException();
      return 0;
    }
  }
  return SysDefWindowProc(hwnd, msg, wParam, lParam);
}

// For a parent's message handler: true means that result holds the answer, false that the parent
// goes on with the message itself.
bool ForwardToChild(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result,
                    HBRUSH parentBrush, COLORREF parentColor) {
  switch (msg) {
    case WM_COMMAND:
    case WM_NOTIFY: {
      HWND child = msg == WM_COMMAND ? reinterpret_cast<HWND>(lParam)
                                     : reinterpret_cast<NMHDR*>(lParam)->hwndFrom;
      // WM_COMMAND without a control (menus, the dialog manager's IDOK and IDCANCEL
      // for Enter and Escape) has nobody to go to.
      TControl* control = TControl::FromHandle(child);
      return control != nullptr && control->HandleNotify(msg, wParam, lParam, result);
    }
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORBTN: {
      HDC dc = reinterpret_cast<HDC>(wParam);
      // Set before CtlColor, so that the control can still choose another background colour.
      if (parentBrush != nullptr) SetBkColor(dc, parentColor);
      TControl* control = TControl::FromHandle(reinterpret_cast<HWND>(lParam));
      HBRUSH brush = control != nullptr ? control->CtlColor(dc) : nullptr;
      if (brush == nullptr) {
        if (parentBrush == nullptr) return false;
        brush = parentBrush;
      }
      result = reinterpret_cast<LRESULT>(brush);
      return true;
    }
    default:
      return false;
  }
}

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

std::string TControl::Caption() const { return SysGetWindowText(handle_); }

bool TControl::CaptionExact(std::string& text) const {
  return SysGetWindowTextExact(handle_, text);
}

TWideText TControl::CaptionWide() const { return SysGetWindowTextWide(handle_); }

void TControl::SetCaption(const std::string& text) { SysSetWindowText(handle_, text); }

void TControl::SetCaptionWide(const TWideText& text) { SysSetWindowTextWide(handle_, text); }

bool TControl::Visible() const {
  // Reads the window's own style bit, which stays set while a parent is hidden; IsWindowVisible
  // would report false then.
  return (GetWindowLongPtrA(handle_, GWL_STYLE) & WS_VISIBLE) != 0;
}
void TControl::SetVisible(bool visible) { ShowWindow(handle_, visible ? SW_SHOW : SW_HIDE); }

bool TControl::Enabled() const { return IsWindowEnabled(handle_) != 0; }
void TControl::SetEnabled(bool enabled) { EnableWindow(handle_, enabled ? TRUE : FALSE); }

void TControl::SetFont(const TFont& font) {
  // Only the address is kept, so the font object must outlive its use by this control.
  font_ = &font;
  SendMessageA(handle_, WM_SETFONT, reinterpret_cast<WPARAM>(font.Handle()), TRUE);
}

// Scales from the stored design units, not from the current size, so repeated changes add up no
// rounding. Neither step redraws the window; that is left to the caller.
void TControl::ApplyDpi(int dpi) {
  dpi_ = dpi;
  if (hasPlace_) {
    const RECT r = ScaledPlace();
    MoveWindow(handle_, r.left, r.top, r.right - r.left, r.bottom - r.top, FALSE);
  }
  if (font_ != nullptr)
    SendMessageA(handle_, WM_SETFONT, reinterpret_cast<WPARAM>(font_->Handle()), FALSE);
}

void TControl::Repaint() {
  // RDW_UPDATENOW paints the window, its frame and its children before the call returns.
  RedrawWindow(handle_, nullptr, nullptr,
               RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN | RDW_UPDATENOW);
}

COLORREF ContrastingTextColor(COLORREF background) {
  // Perceived brightness, 0 to 255 (ITU-R BT.601 weights).
  const unsigned brightness =
      (299 * GetRValue(background) + 587 * GetGValue(background) + 114 * GetBValue(background)) /
      1000;
  // Pure green gives 587 * 255 / 1000 = 149 and takes the system's text colour; pure red gives 76
  // and takes white.
  return brightness >= 128 ? GetSysColor(COLOR_WINDOWTEXT) : RGB(255, 255, 255);
}

HINSTANCE ProgramInstance() { return GetModuleHandleA(nullptr); }

HMENU NewControlId() {
  // Starts well above the dialog manager's IDOK (1) and IDCANCEL (2), so a control's id is not
  // taken for Enter or Escape.
  static UINT_PTR next = 100;
  return reinterpret_cast<HMENU>(next++);
}
