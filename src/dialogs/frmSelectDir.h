// frmSelectDir: the directory chooser, a small modal dialog in which the user picks the
// destination folder from a tree of the computer's folders or types it.
#pragma once

#include <memory>
#include <string>

#include "Button.h"
#include "Edit.h"
#include "Form.h"
#include "Label.h"
#include "ShellTreeView.h"

class TFormSelectDir : public TForm {
public:
  explicit TFormSelectDir(HWND owner);
  ~TFormSelectDir() override;

  // The text of SelDestPath without blanks and control characters at either end.
  std::string SelectDir() const;
  // Puts the text into SelDestPath as it is; when it names an existing folder, the tree
  // selects that folder's node.
  void SetSelectDir(const std::string& dir);
  // The same with the text as the user typed it (UTF-16), which may hold characters that code
  // page 936 lacks; the tree is then left alone.
  void SetSelectDirWide(const TWideText& dir);

  // The selected node changed: while the dialog is on screen, SelDestPath gets the node's
  // path (drive letter and the names below it, or the chain of display names).
  void ShellTreeView1Change(const TTreeNode& node);
  // Ends the dialog with mrOk unless SelectDir is empty or names a folder that code page 936
  // cannot hold (refused with a message: DestinationHeld).
  void ButtonOKClick();

  std::unique_ptr<TLabel> Label1;
  std::unique_ptr<TEdit> SelDestPath;
  std::unique_ptr<TShellTreeView> ShellTreeView1;
  std::unique_ptr<TButton> ButtonOK;
  std::unique_ptr<TButton> Button2;
};

// The path that a node of the folder tree stands for, by the chooser's rule, in UTF-16 as the
// shell names the folders.
TWideText NodeToDirText(const TTreeNode& node);
