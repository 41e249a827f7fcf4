#include "Form.h"

#include "Application.h"
#include "Screen.h"

namespace {

const char kFormClass[] = "TavrickForm";

void RegisterFormClass(WNDPROC proc) {
  WNDCLASSEXA wc = {};
  wc.cbSize = sizeof wc;
  if (GetClassInfoExA(ProgramInstance(), kFormClass, &wc)) return;
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = proc;
  wc.hInstance = ProgramInstance();
  wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
  wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
  wc.lpszClassName = kFormClass;
  RegisterClassExA(&wc);
}

}  // namespace

TForm::TForm(HWND owner, int clientWidth, int clientHeight, TBorderStyle border)
    : font_(new TFont(kDefaultFontName, kDefaultFontHeight)) {
  RegisterFormClass(&TForm::WndProc);
  // Neither border has a system menu or a close box.
  DWORD style = WS_POPUP | WS_CAPTION | WS_CLIPCHILDREN;
  DWORD exStyle = border == bsDialog ? WS_EX_DLGMODALFRAME : 0;
  RECT r = {0, 0, clientWidth, clientHeight};
  AdjustWindowRectEx(&r, style, FALSE, exStyle);
  HWND hwnd = CreateWindowExA(exStyle, kFormClass, "", style, CW_USEDEFAULT, CW_USEDEFAULT,
                              r.right - r.left, r.bottom - r.top, owner, nullptr,
                              ProgramInstance(), this);
  Attach(hwnd);
  SetFont(*font_);
}

TForm::~TForm() {
  if (handle_ != nullptr) SetWindowLongPtrA(handle_, GWLP_USERDATA, 0);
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

bool TForm::HandleMessage(UINT msg, WPARAM, LPARAM, LRESULT& result) {
  if (msg == WM_CLOSE) {
    TCloseAction action = caHide;
    FormClose(action);
    if (action == caHide || action == caFree) Hide();
    if (action == caMinimize) ShowWindow(handle_, SW_MINIMIZE);
    result = 0;
    return true;
  }
  if (msg == WM_SETCURSOR && ScreenCursor() != crDefault) {
    // The program's busy cursor wins over the class's arrow while work runs.
    SetScreenCursor(ScreenCursor());
    result = TRUE;
    return true;
  }
  return false;
}

LRESULT CALLBACK TForm::WndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_NCCREATE) {
    auto* create = reinterpret_cast<CREATESTRUCTA*>(lParam);
    SetWindowLongPtrA(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
  }
  auto* form = reinterpret_cast<TForm*>(GetWindowLongPtrA(hwnd, GWLP_USERDATA));
  if (form != nullptr) {
    if (form->handle_ == nullptr) form->handle_ = hwnd;
    // No exception may unwind through the system's frames.
    try {
      LRESULT result = 0;
      if (form->HandleMessage(msg, wParam, lParam, result)) return result;
    } catch (...) {
      Application::HandleException();
      return 0;
    }
  }
  return DefWindowProcA(hwnd, msg, wParam, lParam);
}
