// TFont: a GDI font made from a face name and a character height (negative: em height in
// pixels, as the forms give it). Owns its HFONT.
#pragma once

#include <windows.h>

#include <string>

class TFont {
public:
  TFont(const std::string& name, int height);
  ~TFont();
  TFont(const TFont&) = delete;
  TFont& operator=(const TFont&) = delete;

  HFONT Handle() const { return handle_; }
  const std::string& Name() const { return name_; }
  int Height() const { return height_; }

private:
  std::string name_;
  int height_;
  HFONT handle_;
};

// The forms' default face, "宋体" at height -12 (9 points at 96 dpi).
extern const char* const kDefaultFontName;
constexpr int kDefaultFontHeight = -12;
