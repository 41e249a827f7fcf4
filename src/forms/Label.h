// TLabel: a static text on a form or panel. With AutoSize the label takes the size of its
// text in its font each time the caption changes.
#pragma once

#include "Control.h"

enum TAlignment { taLeftJustify, taRightJustify };

struct TLabelOptions {
  bool autoSize = true;
  bool wordWrap = false;
  TAlignment alignment = taLeftJustify;
  bool showAccelChar = true;  // "&" underlines the next character
  // The text in the colour that stands out from the parent's colour (ContrastingTextColor),
  // for a parent whose colour is not made for text, such as a band in the caption-text colour.
  bool contrastText = false;
};

class TLabel : public TControl {
public:
  TLabel(HWND parent, const TFont& font, int left, int top, int width, int height,
         TLabelOptions options = TLabelOptions());

  void SetCaption(const std::string& text) override;
  bool AutoSize() const { return options_.autoSize; }
  HBRUSH CtlColor(HDC dc) override;

private:
  void AdjustSize();
  // The size of the text in the label's font, as AutoSize gives the label.
  SIZE TextSize(const std::string& text);
  const TFont& font_;
  TLabelOptions options_;
};
