#include "Form.h"

#include "Application.h"
#include "Button.h"
#include "Screen.h"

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
  RECT r = {0, 0, clientWidth, clientHeight};
  AdjustWindowRectEx(&r, style, FALSE, exStyle);
  CreateOwnWindow(kFormClass, reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1), exStyle, style,
                  CW_USEDEFAULT, CW_USEDEFAULT, r.right - r.left, r.bottom - r.top, owner,
                  nullptr);
  SetFont(*font_);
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
  ShowWindow(handle_, SW_SHOW);
  SetWindowPos(handle_, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  SetForegroundWindow(handle_);
  // Painted now: a window shown while work runs gets no message loop to paint it.
  Repaint();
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
    BOOL got = GetMessageA(&msg, nullptr, 0, 0);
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
