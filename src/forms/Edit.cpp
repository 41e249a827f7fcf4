/*
 * Wraps the system's EDIT control and ties the thread's keyboard layout to its focus. Gaining the
 * focus looks up the input method named by imeName_ and remembers the layout in use; losing it
 * puts that layout back. Both events arrive as notifications handed back by the parent.
 */
#include "Edit.h"

#include <imm.h>

#include <vector>

#include "Font.h"
#include "SysText.h"

namespace {
// The installed input method's description as a text of the program.
std::string InputMethodDescription(HKL layout) {
  if (WideApi()) {
    wchar_t description[256];
    const UINT len = ImmGetDescriptionW(layout, description, 256);
    // A length that does not fit the buffer gives an empty text, so no read passes its end.
    return len < 256 ? WideToCp936(description, len) : std::string();
  }
  char description[256];
  const UINT len = ImmGetDescriptionA(layout, description, sizeof description);
  return len < sizeof description ? std::string(description, len) : std::string();
}

// The installed input method with that description, null when none.
HKL FindInputMethod(const std::string& name) {
  int count = GetKeyboardLayoutList(0, nullptr);
  if (count <= 0) return nullptr;
  std::vector<HKL> layouts(static_cast<size_t>(count));
  // The first call only counts; the second call's result bounds the loop, as it may be smaller.
  count = GetKeyboardLayoutList(count, layouts.data());
  for (int i = 0; i < count; ++i) {
    if (ImmIsIME(layouts[i]) && InputMethodDescription(layouts[i]) == name) return layouts[i];
  }
  return nullptr;
}
}  // namespace

HBRUSH EditColor(HWND edit, HDC dc) {
  SetBkColor(dc, GetSysColor(COLOR_WINDOW));
  SetTextColor(dc, GetSysColor(IsWindowEnabled(edit) ? COLOR_WINDOWTEXT : COLOR_GRAYTEXT));
  // A system brush, owned by the system: the caller must not delete it.
  return GetSysColorBrush(COLOR_WINDOW);
}

TEdit::TEdit(HWND parent, const TFont& font, int left, int top, int width, int height) {
  CreateControlWindow(WS_EX_CLIENTEDGE, "EDIT", "",
                      WS_CHILD | WS_VISIBLE | WS_TABSTOP | ES_AUTOHSCROLL, left, top, width,
                      height, parent, NewControlId());
  SetFont(font);
}

void TEdit::SetImeMode(TImeMode mode) {
  if (mode == imClose) ImmAssociateContext(handle_, nullptr);
}

bool TEdit::HandleNotify(UINT msg, WPARAM wParam, LPARAM, LRESULT&) {
  if (msg != WM_COMMAND) return false;
  // OnChange runs last, with no member touched after it; the result stays false, so the parent's
  // own handling goes on.
  if (HIWORD(wParam) == EN_CHANGE && OnChange) {
    OnChange();
    return false;
  }
  if (imeName_.empty()) return false;
  if (HIWORD(wParam) == EN_SETFOCUS) {
    if (HKL ime = FindInputMethod(imeName_)) {
      // Saved only when an input method was found, and before the switch; otherwise losing the
      // focus restores nothing.
      layoutBeforeFocus_ = GetKeyboardLayout(0);
      ActivateKeyboardLayout(ime, 0);
    }
  } else if (HIWORD(wParam) == EN_KILLFOCUS && layoutBeforeFocus_ != nullptr) {
    ActivateKeyboardLayout(layoutBeforeFocus_, 0);
    layoutBeforeFocus_ = nullptr;
  }
  return false;
}

HBRUSH TEdit::CtlColor(HDC dc) { return EditColor(handle_, dc); }
