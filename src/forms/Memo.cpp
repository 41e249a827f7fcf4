#include "Memo.h"

#include "TextFiles.h"

#include "Edit.h"
#include "Errors.h"
#include "Font.h"
#include "StringList.h"

TMemo::TMemo(HWND parent, const TFont& font, int left, int top, int width, int height) {
  CreateControlWindow(WS_EX_CLIENTEDGE, "EDIT", "",
                      WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_VSCROLL | ES_MULTILINE |
                          ES_AUTOVSCROLL | ES_READONLY,
                      left, top, width, height, parent, NewControlId());
  SetFont(font);
  // No limit below the control's own: a license may be several MiB long.
  SendMessageA(handle_, EM_SETLIMITTEXT, 0, 0);
}

void TMemo::SetText(const std::string& text) {
  std::string adjusted;
  adjusted.reserve(text.size() + text.size() / 16);
  for (size_t i = 0; i < text.size() && text[i] != '\0'; ++i) {
    if (text[i] == '\r') {
      if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
      adjusted += "\r\n";
    } else if (text[i] == '\n') {
      adjusted += "\r\n";
    } else {
      adjusted += text[i];
    }
  }
  if (!SetWindowTextA(handle_, adjusted.c_str())) {
    throw Exception("Text exceeds memo capacity");
  }
}

void TMemo::LoadFromFile(const std::string& fileName) { SetText(LoadFileText(fileName)); }

HBRUSH TMemo::CtlColor(HDC dc) { return EditColor(handle_, dc); }
