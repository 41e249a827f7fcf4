// TGraphicLabel: a label without a window of its own, painted by its parent form, the way a
// one-line status text is drawn. Setting the caption paints it at once straight into the
// parent's client area, which costs far less than a child control's paint cycle; the parent
// paints it again from its WM_PAINT through Paint.
#pragma once

#include <windows.h>

#include <string>

class TFont;

class TGraphicLabel {
public:
  TGraphicLabel(HWND parent, const TFont& font, int left, int top);
  TGraphicLabel(const TGraphicLabel&) = delete;
  TGraphicLabel& operator=(const TGraphicLabel&) = delete;

  const std::string& Caption() const { return caption_; }
  // Takes the size of the text and paints it now, clearing what a longer text left behind.
  void SetCaption(const std::string& text);

  // Moves the label (the parent paints it there next); the size follows the text and font.
  void SetPlace(int left, int top);

  int Left() const { return left_; }
  int Top() const { return top_; }
  int Width() const { return width_; }
  int Height() const { return height_; }

  // Draws the label on a device context of the parent (from its WM_PAINT).
  void Paint(HDC dc) const;

private:
  void Draw(HDC dc, int clearWidth, int clearHeight) const;
  HWND parent_;
  const TFont& font_;
  int left_, top_, width_ = 0, height_ = 0;
  std::string caption_;
};
