/*
 * Keeps the current font handle and the one before it, deleting both at the end.
 */
#include "Font.h"

#include "Dpi.h"
#include "SysWindows.h"

const char* const kDefaultFontName = "宋体";

TFont::TFont(const std::string& name, int height, int dpi)
    : name_(name), height_(height), dpi_(dpi),
      handle_(SysCreateFont(ScaleForDpi(height, dpi), FW_NORMAL, name)) {}

TFont::~TFont() {
  if (handle_ != nullptr) DeleteObject(handle_);
  if (retired_ != nullptr) DeleteObject(retired_);
}

void TFont::SetDpi(int dpi) {
  if (dpi == dpi_) return;
  // Scaled from the height as written, so rounding never adds up: -12 gives -18 at 144 dpi.
  HFONT made = SysCreateFont(ScaleForDpi(height_, dpi), FW_NORMAL, name_);
  if (made == nullptr) return;  // the font at the old size is better than none
  if (retired_ != nullptr) DeleteObject(retired_);
  retired_ = handle_;
  handle_ = made;
  dpi_ = dpi;
}
