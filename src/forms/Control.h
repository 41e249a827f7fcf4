// TControl: what every window of the control layer shares: its handle, place and size,
// caption, visibility, enabled state and font. The object of a window is found from its
// handle (FromHandle), so a parent can hand the notifications of a child (WM_COMMAND,
// WM_NOTIFY, WM_CTLCOLOR...) to the child's object.
//
// A child control's place is given for 96 dpi and scaled by the DPI of its form (Dpi.h); the
// control keeps the place as given, so that it is laid out again when the form's DPI changes.
#pragma once

#include <windows.h>

#include <string>

#include "SysText.h"

class TFont;

class TControl {
public:
  virtual ~TControl();
  TControl(const TControl&) = delete;
  TControl& operator=(const TControl&) = delete;

  HWND Handle() const { return handle_; }

  // The object of a window made by this layer; null for any other window.
  static TControl* FromHandle(HWND handle);

  // Place and outer size in pixels, relative to the parent's client area (to the screen
  // for a form).
  int Left() const;
  int Top() const;
  int Width() const;
  int Height() const;
  void SetBounds(int left, int top, int width, int height);
  void SetLeft(int left) { SetBounds(left, Top(), Width(), Height()); }
  void SetWidth(int width) { SetBounds(Left(), Top(), width, Height()); }

  // The text as a text of the program (code page 936; "?" for a character it lacks).
  virtual std::string Caption() const;
  virtual void SetCaption(const std::string& text);
  // True, with text set, when code page 936 holds every character of the text.
  bool CaptionExact(std::string& text) const;
  // The text as the window holds it, in UTF-16: what the user typed or the shell named.
  TWideText CaptionWide() const;
  void SetCaptionWide(const TWideText& text);

  bool Visible() const;
  void SetVisible(bool visible);
  bool Enabled() const;
  void SetEnabled(bool enabled);

  // The control's font; it is given to the control again when the DPI changes.
  void SetFont(const TFont& font);

  // The DPI the control is laid out for: its parent's when it was made, then its form's.
  int Dpi() const { return dpi_; }
  // A length written for 96 dpi, at the control's DPI.
  int Scale(int value) const;
  // Lays the control out for the DPI: its place as given (for a child), scaled, and its font,
  // which its owner has made for the DPI first. A form calls it for each of its controls,
  // parents before their children.
  virtual void ApplyDpi(int dpi);
  // What depends on the neighbours' places (a label's growth into the room beside it), after
  // every control of the form has been laid out for a new DPI.
  virtual void ArrangeAfterDpi() {}

  // Paints the control now, without waiting for the message loop.
  void Repaint();

  // A notification that this control sent to its parent (WM_COMMAND with the control's
  // handle, WM_NOTIFY from the control), handed back by the parent. True when handled.
  virtual bool HandleNotify(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result);
  // The background of this control for a WM_CTLCOLOR... request: a brush, or null when the
  // control takes its parent's colour (labels, check boxes). The dc comes with the parent's
  // colour as its background colour, so a control may choose its text colour to suit it.
  virtual HBRUSH CtlColor(HDC dc);

protected:
  TControl() = default;
  // Creates a window of a system class (STATIC, BUTTON, EDIT ...) for this object; it is
  // destroyed with the object. A child's place is given for 96 dpi and scaled by its parent's
  // DPI. Raises an error when the system does not make it.
  void CreateControlWindow(DWORD exStyle, const char* className, const char* caption,
                           DWORD style, int left, int top, int width, int height, HWND parent,
                           HMENU menuOrId);
  // Destroys the window now and detaches it, so that no message reaches an object that is
  // being destroyed. Derived forms call it first in their destructors.
  void DestroyHandle();

  // Creates a window of one of this layer's own classes (registered on first use with the
  // given background); its messages go to HandleMessage, which sees the object attached
  // from the first message on (WM_NCCREATE). Raises an error when the system does not make
  // the window.
  HWND CreateOwnWindow(const char* className, HBRUSH background, DWORD exStyle, DWORD style,
                       int left, int top, int width, int height, HWND parent, HMENU menuOrId);
  // A message for a window of this layer's own classes; return true when handled, with
  // result set. An exception thrown here stops at the window procedure and goes to the
  // application's handler.
  virtual bool HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result);

  // A child's place as given (for 96 dpi), scaled to the control's DPI.
  RECT ScaledPlace() const;
  bool HasLayoutPlace() const { return hasPlace_; }

  HWND handle_ = nullptr;
  int dpi_ = 96;

private:
  // A child's place as given, for 96 dpi.
  struct TLayoutPlace {
    int left, top, width, height;
  };
  // For a child window: takes the parent's DPI and keeps the place; the place scaled.
  RECT PlaceChild(DWORD style, HWND parent, int left, int top, int width, int height);
  TLayoutPlace place_ = {0, 0, 0, 0};
  bool hasPlace_ = false;
  const TFont* font_ = nullptr;

  // Takes ownership of a window just made; raises when there is none.
  void Attach(HWND handle);
  static LRESULT CALLBACK OwnWindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
};

// Hands the child notifications and colour requests among a parent's messages to the
// child's object. Not handled colour requests get the parent's brush and colour. True when
// the message was one of them and was handled.
bool ForwardToChild(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result,
                    HBRUSH parentBrush, COLORREF parentColor);

// The text colour that stands out from a background: the window-text colour on a light
// background, white on a dark one, decided by the background's brightness.
COLORREF ContrastingTextColor(COLORREF background);

// The instance handle of the running program, for creating windows.
HINSTANCE ProgramInstance();

// A fresh identifier for a child control (GetDlgItem finds the default button by it).
// Identifiers start above IDOK and IDCANCEL, so Enter and Escape never reach a control by
// the dialog manager's fixed identifiers.
HMENU NewControlId();
