#include "Font.h"

const char* const kDefaultFontName = "宋体";

TFont::TFont(const std::string& name, int height)
    : name_(name),
      height_(height),
      handle_(CreateFontA(height, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                          OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                          DEFAULT_PITCH | FF_DONTCARE, name.c_str())) {}

TFont::~TFont() {
  if (handle_ != nullptr) DeleteObject(handle_);
}
