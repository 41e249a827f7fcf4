#include "frmSelectDir.h"

#include "DestinationText.h"
#include "InstCodes.h"

TWideText NodeToDirText(const TTreeNode& node) {
  // In UTF-16, as the shell names the folders: a name that code page 936 lacks characters of
  // shows as it is, and is refused when the dialog is left with it.
  TWideText path;
  for (TTreeNode n = node; n; n = n.Parent()) {
    const TWideText text = n.Text();
    const size_t colon = text.find(u':');
    if (colon != TWideText::npos) {
      // The drive: the character just before the first ":" and the ":".
      const size_t start = colon > 0 ? colon - 1 : 0;
      path = text.substr(start, colon + 1 - start) + u"\\" + path;
      break;
    }
    path = text + u"\\" + path;
  }
  // A drive alone keeps its backslash; otherwise the one added last goes.
  const bool driveAlone = path.size() >= 2 && path.compare(path.size() - 2, 2, u":\\") == 0;
  if (!driveAlone && !path.empty()) path.pop_back();
  return path;
}

TFormSelectDir::TFormSelectDir(HWND owner) : TForm(owner, 402, 238, bsSingle, true) {
  SetCaption("选择目录");
  const HWND form = Handle();
  Label1.reset(new TLabel(form, Font(), 8, 10, 54, 12));
  Label1->SetCaption("目的目录:");
  // Tab order: SelDestPath, ShellTreeView1, ButtonOK, Button2.
  SelDestPath.reset(new TEdit(form, Font(), 8, 30, 385, 20));
  SelDestPath->SetText("SelDestPath");
  SelDestPath->SetImeName("中文 (简体) - 郑码");
  ShellTreeView1.reset(new TShellTreeView(form, Font(), 8, 60, 385, 129));
  ButtonOK.reset(new TButton(form, Font(), 103, 202, 75, 25, "确定(&O)", true));
  Button2.reset(new TButton(form, Font(), 223, 202, 75, 25, "取消(&C)"));
  Button2->ModalResult = mrCancel;

  ShellTreeView1->OnChange = [this](const TTreeNode& node) { ShellTreeView1Change(node); };
  ButtonOK->OnClick = [this] { ButtonOKClick(); };
}

TFormSelectDir::~TFormSelectDir() { DestroyHandle(); }

std::string TFormSelectDir::SelectDir() const { return Trim(SelDestPath->Text()); }

void TFormSelectDir::SetSelectDir(const std::string& dir) {
  SelDestPath->SetText(dir);
  ShellTreeView1->SelectPath(dir);
}

void TFormSelectDir::SetSelectDirWide(const TWideText& dir) {
  SelDestPath->SetCaptionWide(dir);
  std::string text;
  if (SelDestPath->CaptionExact(text)) ShellTreeView1->SelectPath(text);
}

void TFormSelectDir::ShellTreeView1Change(const TTreeNode& node) {
  if (!Visible()) return;
  SelDestPath->SetCaptionWide(NodeToDirText(node));
}

void TFormSelectDir::ButtonOKClick() {
  if (SelectDir().empty()) return;
  // A folder that code page 936 cannot hold is refused here, and the dialog stays open.
  if (!DestinationHeld(*SelDestPath)) return;
  SetModalResult(mrOk);
}
