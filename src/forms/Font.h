// TFont: a GDI font made from a face name and a character height (negative: em height in
// pixels, as the forms give it), the height written for 96 dpi and scaled to the font's DPI.
// Owns its HFONT.
#pragma once

#include <windows.h>

#include <string>

class TFont {
public:
  TFont(const std::string& name, int height, int dpi = 96);
  ~TFont();
  TFont(const TFont&) = delete;
  TFont& operator=(const TFont&) = delete;

  HFONT Handle() const { return handle_; }
  const std::string& Name() const { return name_; }
  // The height as written, for 96 dpi.
  int Height() const { return height_; }
  int Dpi() const { return dpi_; }
  // Makes the font anew for another DPI. The handle it had stays valid until the next change
  // or the font's end, so that controls still holding it can be given the new one first.
  void SetDpi(int dpi);

private:
  std::string name_;
  int height_;
  int dpi_;
  HFONT handle_;
  HFONT retired_ = nullptr;
};

// The forms' default face, "宋体" at height -12 (9 points at 96 dpi).
extern const char* const kDefaultFontName;
constexpr int kDefaultFontHeight = -12;
