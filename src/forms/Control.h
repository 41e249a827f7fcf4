// TControl: what every window of the control layer shares: its handle, place and size,
// caption, visibility, enabled state and font.
#pragma once

#include <windows.h>

#include <string>

class TFont;

class TControl {
public:
  virtual ~TControl();
  TControl(const TControl&) = delete;
  TControl& operator=(const TControl&) = delete;

  HWND Handle() const { return handle_; }

  // Place and outer size in pixels, relative to the parent's client area (to the screen
  // for a form).
  int Left() const;
  int Top() const;
  int Width() const;
  int Height() const;
  void SetBounds(int left, int top, int width, int height);
  void SetLeft(int left) { SetBounds(left, Top(), Width(), Height()); }
  void SetWidth(int width) { SetBounds(Left(), Top(), width, Height()); }

  virtual std::string Caption() const;
  virtual void SetCaption(const std::string& text);

  bool Visible() const;
  void SetVisible(bool visible);
  bool Enabled() const;
  void SetEnabled(bool enabled);

  void SetFont(const TFont& font);

  // Paints the control now, without waiting for the message loop.
  void Repaint();

protected:
  TControl() = default;
  // Takes ownership of a window made by a derived class; it is destroyed with the object.
  void Attach(HWND handle) { handle_ = handle; }
  HWND handle_ = nullptr;
};

// The instance handle of the running program, for creating windows.
HINSTANCE ProgramInstance();
