#include "Form.h"

#include "Application.h"
#include "Button.h"
#include "Dpi.h"
#include "Screen.h"
#include "SysWindows.h"

namespace {
const char kFormClass[] = "TavrickForm";
}  // namespace

TForm::TForm() : font_(new TFont(kDefaultFontName, kDefaultFontHeight)) {}

TForm::TForm(HWND owner, int clientWidth, int clientHeight, TBorderStyle border,
             bool systemMenu)
    : TForm() {
  CreateHandle(owner, clientWidth, clientHeight, border, systemMenu);
}

TForm::~TForm() { DestroyHandle(); }

void TForm::CreateHandle(HWND owner, int clientWidth, int clientHeight, TBorderStyle border,
                         bool systemMenu) {
  DWORD style = WS_POPUP | WS_CAPTION | WS_CLIPCHILDREN;
  if (systemMenu) style |= WS_SYSMENU;
  DWORD exStyle = WS_EX_CONTROLPARENT | (border == bsDialog ? WS_EX_DLGMODALFRAME : 0);
  clientWidth_ = clientWidth;
  clientHeight_ = clientHeight;
  style_ = style;
  exStyle_ = exStyle;
  RECT r = {0, 0, clientWidth, clientHeight};
  AdjustWindowRectEx(&r, style, FALSE, exStyle);
  CreateOwnWindow(kFormClass, reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1), exStyle, style,
                  CW_USEDEFAULT, CW_USEDEFAULT, r.right - r.left, r.bottom - r.top, owner,
                  nullptr);
  SetFont(*font_);
  // The window is made first at 96 dpi: only then can the system tell its DPI.
  const int dpi = WindowDpi(handle_);
  if (dpi != kLayoutDpi) ApplyDpi(dpi);
}

void TForm::SetClientSize(int width, int height) {
  RECT r = {0, 0, width, height};
  AdjustWindowRectForDpi(r, style_, exStyle_, dpi_);
  SetWindowPos(handle_, nullptr, 0, 0, r.right - r.left, r.bottom - r.top,
               SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  // The frame as the system drew it may differ from the one computed for the DPI (a system
  // that scales only the program's own drawing): the client area decides.
  RECT client = {};
  GetClientRect(handle_, &client);
  if (client.right != width || client.bottom != height) {
    SetWindowPos(handle_, nullptr, 0, 0, Width() + width - client.right,
                 Height() + height - client.bottom, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  }
}

const TFont& TForm::OwnFont(const std::string& name, int height) {
  fonts_.emplace_back(new TFont(name, height, dpi_));
  return *fonts_.back();
}

namespace {
BOOL CALLBACK CollectChild(HWND child, LPARAM param) {
  // No exception may leave the callback; a control that cannot be listed keeps its layout.
  try {
    reinterpret_cast<std::vector<HWND>*>(param)->push_back(child);
  } catch (...) {
    return FALSE;
  }
  return TRUE;
}
}  // namespace

void TForm::ApplyDpi(int dpi) {
  dpi_ = dpi;
  font_->SetDpi(dpi);
  for (auto& font : fonts_) font->SetDpi(dpi);
  SendMessageA(handle_, WM_SETFONT, reinterpret_cast<WPARAM>(font_->Handle()), FALSE);
  SetClientSize(Scale(clientWidth_), Scale(clientHeight_));
  // Every descendant, each before its own children (the order in which they are listed).
  std::vector<HWND> children;
  EnumChildWindows(handle_, &CollectChild, reinterpret_cast<LPARAM>(&children));
  for (HWND child : children) {
    if (TControl* control = FromHandle(child)) control->ApplyDpi(dpi);
  }
  for (HWND child : children) {
    if (TControl* control = FromHandle(child)) control->ArrangeAfterDpi();
  }
  RedrawWindow(handle_, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN);
}

TForm* TForm::FormOf(HWND handle) {
  HWND top = handle != nullptr ? GetAncestor(handle, GA_ROOT) : nullptr;
  return dynamic_cast<TForm*>(FromHandle(top));
}

void TForm::Show() {
  if (!shownOnce_) {
    shownOnce_ = true;
    SetBounds((ScreenWidth() - Width()) / 2, (ScreenHeight() - Height()) / 2, Width(), Height());
  }
  // Shown and painted first, then activated: the activation (the focus, and with it the
  // input method's start) comes after the window is on the screen.
  ShowWindow(handle_, SW_SHOWNOACTIVATE);
  SetWindowPos(handle_, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  // Painted now: a window shown while work runs gets no message loop to paint it. Showing
  // drew the frames and made every client area due; only those are painted (drawing the
  // frames again would double the work of the first appearance).
  UpdateWindow(handle_);
  // Where the system refuses the foreground (the user went to another program meanwhile),
  // the form is still its program's active window, as showing it used to make it.
  if (!SetForegroundWindow(handle_)) SetActiveWindow(handle_);
}

void TForm::Close() { SendMessageA(handle_, WM_CLOSE, 0, 0); }

int TForm::ShowModal() {
  HWND owner = GetWindow(handle_, GW_OWNER);
  // The owner comes back enabled also when the loop is left by an error.
  struct OwnerLock {
    HWND owner;
    explicit OwnerLock(HWND o) : owner(o) {
      if (owner != nullptr) EnableWindow(owner, FALSE);
    }
    ~OwnerLock() {
      if (owner != nullptr) EnableWindow(owner, TRUE);
    }
  } lock(owner);
  modal_ = true;
  modalResult_ = mrNone;
  Show();
  while (modalResult_ == mrNone) {
    MSG msg;
    BOOL got = SysGetMessage(msg);
    if (got <= 0) {
      // WM_QUIT ends the modal loop; the application's loop sees it again.
      if (got == 0) PostQuitMessage(static_cast<int>(msg.wParam));
      modalResult_ = mrCancel;
      break;
    }
    Application::DispatchOne(msg);
  }
  modal_ = false;
  // Enable the owner before hiding, so the activation goes back to it.
  if (owner != nullptr) EnableWindow(owner, TRUE);
  Hide();
  return modalResult_;
}

int TForm::ClientWidth() const {
  RECT r = {};
  GetClientRect(handle_, &r);
  return r.right;
}

int TForm::ClientHeight() const {
  RECT r = {};
  GetClientRect(handle_, &r);
  return r.bottom;
}

void TForm::FormClose(TCloseAction& action) { action = caHide; }

bool TForm::HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) {
  if (ForwardToChild(msg, wParam, lParam, result, GetSysColorBrush(COLOR_BTNFACE),
                     GetSysColor(COLOR_BTNFACE))) {
    return true;
  }
  switch (msg) {
    case WM_CLOSE: {
      TCloseAction action = caHide;
      FormClose(action);
      if (action == caNone) {
        result = 0;
        return true;
      }
      if (modal_) {
        // Closing a modal form cancels it; the modal loop hides it.
        modalResult_ = mrCancel;
      } else if (action == caMinimize) {
        ShowWindow(handle_, SW_MINIMIZE);
      } else {
        Hide();
        if (Application::MainForm() == this) PostQuitMessage(0);
      }
      result = 0;
      return true;
    }
    case WM_GETFONT:
      result = reinterpret_cast<LRESULT>(font_->Handle());
      return true;
    case WM_DPICHANGED: {
      // Moved to a monitor of another DPI: laid out again for it, at the place the system
      // proposes (the size is the form's own, so the client area is exactly as scaled).
      ApplyDpi(HIWORD(wParam));
      const auto* proposed = reinterpret_cast<const RECT*>(lParam);
      if (proposed != nullptr) {
        SetWindowPos(handle_, nullptr, proposed->left, proposed->top, 0, 0,
                     SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
      }
      result = 0;
      return true;
    }
    case DM_GETDEFID:
      if (defaultButton_ == nullptr) return false;
      result = MAKELRESULT(GetDlgCtrlID(defaultButton_->Handle()), DC_HASDEFID);
      return true;
    case WM_ACTIVATE:
      // Keyboard focus goes back to the control that had it, or to the first in tab order.
      if (LOWORD(wParam) == WA_INACTIVE) {
        HWND focus = GetFocus();
        if (focus != nullptr && IsChild(handle_, focus)) lastFocus_ = focus;
      } else {
        HWND target = lastFocus_ != nullptr && IsWindow(lastFocus_) && IsChild(handle_, lastFocus_)
                          ? lastFocus_
                          : GetNextDlgTabItem(handle_, nullptr, FALSE);
        if (target != nullptr) SetFocus(target);
      }
      result = 0;
      return true;
    case WM_SETCURSOR:
      if (ScreenCursor() == crDefault) return false;
      // The program's busy cursor wins over the class's arrow while work runs.
      SetScreenCursor(ScreenCursor());
      result = TRUE;
      return true;
    default:
      return false;
  }
}
