/*
 * Wraps the system's check box, which toggles itself on a click (BS_AUTOCHECKBOX), so the state
 * lives in the window and is read and set by message.
 */
#include "CheckBox.h"

#include "Font.h"

TCheckBox::TCheckBox(HWND parent, const TFont& font, int left, int top, int width, int height) {
  CreateControlWindow(0, "BUTTON", "", WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX,
                      left, top, width, height, parent, NewControlId());
  SetFont(font);
}

bool TCheckBox::Checked() const {
  return SendMessageA(handle_, BM_GETCHECK, 0, 0) == BST_CHECKED;
}

void TCheckBox::SetChecked(bool checked) {
  SendMessageA(handle_, BM_SETCHECK, checked ? BST_CHECKED : BST_UNCHECKED, 0);
}
