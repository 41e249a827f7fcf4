/*
 * Wraps the system push button: the parent hands BN_CLICKED to HandleNotify, which runs the same
 * Click that code can call.
 */
#include "Button.h"

#include "Font.h"
#include "Form.h"

TButton::TButton(HWND parent, const TFont& font, int left, int top, int width, int height,
                 const std::string& caption, bool isDefault) {
  DWORD style = WS_CHILD | WS_VISIBLE | WS_TABSTOP | (isDefault ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON);
  CreateControlWindow(0, "BUTTON", caption.c_str(), style, left, top, width, height, parent,
                      NewControlId());
  SetFont(font);
  // The form is told of its default button here, so the parent must already be a form's window.
  if (isDefault) {
    if (TForm* form = TForm::FormOf(parent)) form->SetDefaultButton(this);
  }
}

bool TButton::Default() const {
  // The low four style bits hold one button type, a value and not separate flags, hence the mask
  // and the comparison.
  return (GetWindowLongPtrA(handle_, GWL_STYLE) & 0x0F) == BS_DEFPUSHBUTTON;
}

void TButton::Click() {
  if (ModalResult != 0) {
    if (TForm* form = TForm::FormOf(handle_)) form->SetModalResult(ModalResult);
  }
  if (OnClick) OnClick();
}

bool TButton::HandleNotify(UINT msg, WPARAM wParam, LPARAM, LRESULT& result) {
  if (msg != WM_COMMAND || HIWORD(wParam) != BN_CLICKED) return false;
  Click();
  result = 0;
  return true;
}
