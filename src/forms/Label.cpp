#include "Label.h"

#include "Font.h"

TLabel::TLabel(HWND parent, const TFont& font, int left, int top, int width, int height,
               TLabelOptions options)
    : font_(font), options_(options) {
  DWORD style = WS_CHILD | WS_VISIBLE;
  if (options.alignment == taRightJustify) {
    style |= SS_RIGHT;
  } else {
    style |= options.wordWrap ? SS_LEFT : SS_LEFTNOWORDWRAP;
  }
  if (!options.showAccelChar) style |= SS_NOPREFIX;
  Attach(CreateWindowExA(0, "STATIC", "", style, left, top, width, height, parent, nullptr,
                         ProgramInstance(), nullptr));
  SetFont(font);
  if (options_.autoSize) AdjustSize();
}

void TLabel::SetCaption(const std::string& text) {
  TControl::SetCaption(text);
  if (options_.autoSize) AdjustSize();
}

void TLabel::AdjustSize() {
  const std::string text = Caption();
  HDC dc = GetDC(handle_);
  HGDIOBJ old = SelectObject(dc, font_.Handle());
  RECT r = {0, 0, options_.wordWrap ? Width() : 0, 0};
  UINT format = DT_CALCRECT | DT_NOCLIP | (options_.wordWrap ? DT_WORDBREAK : DT_SINGLELINE);
  if (!options_.showAccelChar) format |= DT_NOPREFIX;
  // An empty caption still has the height of one line.
  DrawTextA(dc, text.empty() ? " " : text.c_str(), -1, &r, format);
  if (text.empty()) r.right = 0;
  SelectObject(dc, old);
  ReleaseDC(handle_, dc);
  SetBounds(Left(), Top(), r.right, r.bottom);
}
