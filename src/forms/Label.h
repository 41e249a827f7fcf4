// TLabel: a static text on a form or panel. With AutoSize the label takes the size of its
// text in its font each time the caption changes. A label of fixed size keeps its place as
// given, scaled, but grows where its text in its font needs more room (a font's line may be
// taller than the place given, and text does not scale exactly as places do), as far as the
// parent's client area and the controls beside and below it allow: its text is not cut off.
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
  void ApplyDpi(int dpi) override;
  void ArrangeAfterDpi() override;

private:
  void AdjustSize();
  // A fixed-size label: its place as given, grown to hold its text where there is room.
  void FitText();
  // The size of the text in the label's font, as AutoSize gives the label; a wrapping label
  // breaks it into lines of at most wrapWidth.
  SIZE TextSize(const std::string& text, int wrapWidth);
  const TFont& font_;
  TLabelOptions options_;
};
