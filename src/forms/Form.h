// TForm: a top-level window of its own class. The object is attached to its window at the
// first message (WM_NCCREATE) and receives the messages through HandleMessage; an exception
// thrown there stops at the window procedure and goes to the application's handler.
#pragma once

#include <memory>

#include "Control.h"
#include "Font.h"

enum TBorderStyle { bsSingle, bsDialog };
enum TCloseAction { caNone, caHide, caFree, caMinimize };

class TForm : public TControl {
public:
  // Creates the window hidden, with the given client size and border; centred on the desktop
  // when first shown. The font is "宋体" at height -12 unless SetFormFont changes it.
  TForm(HWND owner, int clientWidth, int clientHeight, TBorderStyle border);
  ~TForm() override;

  // Makes the window visible, brings it to the front and paints it at once; the first time,
  // it is centred.
  void Show();
  void Hide() { SetVisible(false); }
  // Asks the window to close, as the user's Alt+F4 would.
  void Close();

  int ClientWidth() const;
  int ClientHeight() const;
  const TFont& Font() const { return *font_; }

protected:
  // The close request's answer: caHide hides the window (the default), caNone refuses.
  virtual void FormClose(TCloseAction& action);
  // A message for this window; return true when handled, with result set.
  virtual bool HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result);

private:
  static LRESULT CALLBACK WndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
  std::unique_ptr<TFont> font_;
  bool shownOnce_ = false;
};
