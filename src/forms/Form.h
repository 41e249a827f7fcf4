// TForm: a top-level window of its own class. The object is attached to its window at the
// first message (WM_NCCREATE) and receives the messages through HandleMessage; an exception
// thrown there stops at the window procedure and goes to the application's handler.
// Notifications of its child controls are handed to the controls' objects.
//
// Its client size and the places and fonts of its controls are given for 96 dpi and scaled by
// the window's DPI; when the window moves to a monitor of another DPI (WM_DPICHANGED), the
// form and every control are laid out again for it.
#pragma once

#include <memory>
#include <vector>

#include "Control.h"
#include "Font.h"

enum TBorderStyle { bsSingle, bsDialog };
enum TCloseAction { caNone, caHide, caFree, caMinimize };

// Results of a modal form and of the message dialogs.
enum TModalResult { mrNone = 0, mrOk = 1, mrCancel = 2, mrYes = 6, mrNo = 7 };

class TButton;

class TForm : public TControl {
public:
  // Creates the window hidden, with the given client size (for 96 dpi) and border; centred on
  // the desktop when first shown. The font is "宋体" at height -12. Without systemMenu the
  // caption has no system menu and no close box.
  TForm(HWND owner, int clientWidth, int clientHeight, TBorderStyle border,
        bool systemMenu = false);
  ~TForm() override;

  // Makes the window visible, brings it to the front and paints it at once; the first time,
  // it is centred.
  void Show();
  void Hide() { SetVisible(false); }
  // Asks the window to close, as the user's Alt+F4 would.
  void Close();

  // Shows the form with its owner disabled and runs a message loop of its own until
  // ModalResult is set (by a button's ModalResult, SetModalResult, or closing the window,
  // which gives mrCancel); then hides the form and returns the result.
  int ShowModal();
  int ModalResult() const { return modalResult_; }
  void SetModalResult(int result) { modalResult_ = result; }

  // The button that Enter presses (the dialog manager asks with DM_GETDEFID).
  void SetDefaultButton(TButton* button) { defaultButton_ = button; }

  int ClientWidth() const;
  int ClientHeight() const;
  const TFont& Font() const { return *font_; }
  // A further font of the form's controls, made and owned by the form and remade with it for a
  // new DPI; the height is given for 96 dpi.
  const TFont& OwnFont(const std::string& name, int height);

  // Lays the form out for the DPI: its fonts, its client size, then every control, parents
  // before their children; the form keeps its place.
  void ApplyDpi(int dpi) override;

  // The form of a window: the object of its top-level window, null when that is none.
  static TForm* FormOf(HWND handle);

protected:
  // A form whose window CreateHandle makes later: until then the object has no window.
  TForm();
  void CreateHandle(HWND owner, int clientWidth, int clientHeight, TBorderStyle border,
                    bool systemMenu);

  // The close request's answer: caHide hides the window (the default), caNone refuses.
  virtual void FormClose(TCloseAction& action);
  bool HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) override;

private:
  // Sizes the window so that its client area has that size in pixels.
  void SetClientSize(int width, int height);
  std::unique_ptr<TFont> font_;
  std::vector<std::unique_ptr<TFont>> fonts_;
  int clientWidth_ = 0, clientHeight_ = 0;  // as given, for 96 dpi
  DWORD style_ = 0, exStyle_ = 0;
  bool shownOnce_ = false;
  bool modal_ = false;
  int modalResult_ = mrNone;
  TButton* defaultButton_ = nullptr;
  HWND lastFocus_ = nullptr;
};
