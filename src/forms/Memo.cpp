#include "Memo.h"

#include "CodePage.h"
#include "SysWindows.h"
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
  const WNDPROC previous = SysSubclassWindow(handle_, &TMemo::MemoProc);
  if (gEditProc == nullptr) gEditProc = previous;
}

WNDPROC TMemo::gEditProc = nullptr;

LRESULT CALLBACK TMemo::MemoProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  // Every edit control of the program has the same procedure of its class.
  WNDPROC editProc = gEditProc;
  switch (msg) {
    case WM_GETDLGCODE:
      // Not all keys (Tab, Enter, Esc go to the form), and no selection of the whole text
      // when Tab arrives here: the box is for reading.
      return SysCallWindowProc(editProc, hwnd, msg, wParam, lParam) &
             ~static_cast<LRESULT>(DLGC_WANTALLKEYS | DLGC_WANTTAB | DLGC_WANTMESSAGE |
                                   DLGC_HASSETSEL);
    case WM_KEYDOWN:
    case WM_CHAR:
      // Should these keys reach the box all the same (a message loop without the dialog
      // manager), the edit control would keep Tab or ask the page to close: it gets neither.
      if (wParam == VK_ESCAPE || wParam == VK_TAB) return 0;
      break;
    default:
      break;
  }
  return SysCallWindowProc(editProc, hwnd, msg, wParam, lParam);
}

namespace {

// The edit control wraps a long line again at every change of its text, at a cost that grows
// with the square of the line's length (a line of 64 KiB holds the wizard for half a minute,
// one of a megabyte for many minutes). A line is therefore given a line break after at most
// this many bytes: after its last blank within the final quarter, else at a character
// boundary. Lines of ordinary text are far shorter and stay as they are.
constexpr size_t kLongLine = 1024;

}  // namespace

void TMemo::SetText(const std::string& text) {
  std::string adjusted;
  adjusted.reserve(text.size() + text.size() / 16);
  size_t lineStart = 0;
  for (size_t i = 0; i < text.size() && text[i] != '\0'; ++i) {
    if (text[i] == '\r' || text[i] == '\n') {
      if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
      adjusted += "\r\n";
      lineStart = adjusted.size();
      continue;
    }
    if (adjusted.size() - lineStart >= kLongLine) {
      size_t blank = adjusted.size();
      const size_t from = lineStart + kLongLine * 3 / 4;
      while (blank > from && adjusted[blank - 1] != ' ') --blank;
      if (blank > from) {
        adjusted.insert(blank, "\r\n");
        lineStart = blank + 2;
      } else {
        adjusted += "\r\n";
        lineStart = adjusted.size();
      }
    }
    adjusted += text[i];
    // A double-byte character stays whole.
    if (IsLeadByte936(static_cast<unsigned char>(text[i])) && i + 1 < text.size() &&
        static_cast<unsigned char>(text[i + 1]) >= 0x40) {
      adjusted += text[++i];
    }
  }
  if (!SysSetWindowText(handle_, adjusted)) {
    throw Exception("Text exceeds memo capacity");
  }
}

void TMemo::LoadFromFile(const std::string& fileName) { SetText(LoadFileText(fileName)); }

HBRUSH TMemo::CtlColor(HDC dc) { return EditColor(handle_, dc); }
