// The directory chooser in a real window over the real shell folder tree.
#include <gtest/gtest.h>

#include <windows.h>

#include <commctrl.h>


#include "Application.h"
#include "BoxAnswerer.h"
#include "InstCodes.h"
#include "Wide.h"
#include "frmSelectDir.h"

namespace {

// The Windows folder without its trailing backslash, e.g. "C:\windows".
std::string WindowsFolder() { return RemoveBackslash(GetWindowsDir()); }

// GoogleTest builds a fresh fixture for each test, so the text, selection and modal result left by
// one test do not reach the next. The tests drive the dialog through its own controls and compare
// the edit, the tree and the result.
class SelectDir : public testing::Test {
protected:
  SelectDir() { Application::Initialize(); }

  // The child of node whose folder is path (case-insensitive); none when there is none.
  TTreeNode ChildFor(const TTreeNode& node, const std::string& path) {
    // The search covers direct children and does not descend, so a nested folder is reached one
    // level at a time: root, then "C:", then the Windows folder, then system32.
    for (const TTreeNode& child : tree().Children(node)) {
      // The backslash is stripped from the node's side, so a drive path "C:\" matches the argument
      // "C:". Callers must therefore pass path without a trailing backslash.
      if (lstrcmpiA(RemoveBackslash(tree().NodePath(child)).c_str(), path.c_str()) == 0) {
        return child;
      }
    }
    // An empty node tests as false, which lets callers stop with ASSERT_TRUE before they use it as
    // the next parent.
    return TTreeNode();
  }
  TShellTreeView& tree() { return *dialog.ShellTreeView1; }

  TFormSelectDir dialog{nullptr};
};

TEST_F(SelectDir, LayoutAsDesigned) {
  EXPECT_EQ(dialog.Caption(), "选择目录");
  EXPECT_EQ(dialog.ClientWidth(), 402);
  EXPECT_EQ(dialog.ClientHeight(), 238);
  const LONG_PTR style = GetWindowLongPtrA(dialog.Handle(), GWL_STYLE);
  EXPECT_NE(style & WS_SYSMENU, 0);
  // The three bits are masked together, so the result is 0 when none of them is set: no minimize
  // or maximize box and no sizing border.
  EXPECT_EQ(style & (WS_MINIMIZEBOX | WS_MAXIMIZEBOX | WS_THICKFRAME), 0);
  const struct {
    const TControl* control;
    int left, top, width, height;
  } places[] = {
      {dialog.SelDestPath.get(), 8, 30, 385, 20},
      {dialog.ShellTreeView1.get(), 8, 60, 385, 129},
      {dialog.ButtonOK.get(), 103, 202, 75, 25},
      {dialog.Button2.get(), 223, 202, 75, 25},
  };
  for (const auto& p : places) {
    EXPECT_EQ(p.control->Left(), p.left);
    EXPECT_EQ(p.control->Top(), p.top);
    EXPECT_EQ(p.control->Width(), p.width);
    EXPECT_EQ(p.control->Height(), p.height);
  }
  EXPECT_EQ(dialog.Label1->Caption(), "目的目录:");
  EXPECT_EQ(dialog.Label1->Left(), 8);
  EXPECT_EQ(dialog.Label1->Top(), 10);
  EXPECT_EQ(dialog.SelDestPath->Text(), "SelDestPath");
  EXPECT_EQ(dialog.ButtonOK->Caption(), "确定(&O)");
  EXPECT_TRUE(dialog.ButtonOK->Default());
  EXPECT_EQ(dialog.Button2->Caption(), "取消(&C)");
  EXPECT_EQ(dialog.Button2->ModalResult, mrCancel);
  // Tab order SelDestPath, ShellTreeView1, ButtonOK, Button2.
  HWND h = GetNextDlgTabItem(dialog.Handle(), nullptr, FALSE);
  // The casts give the braced list one element type, since the controls are of different classes.
  // Each round checks the current tab stop and then asks Windows for the one after it.
  for (const TControl* c : {static_cast<const TControl*>(dialog.SelDestPath.get()),
                            static_cast<const TControl*>(dialog.ShellTreeView1.get()),
                            static_cast<const TControl*>(dialog.ButtonOK.get()),
                            static_cast<const TControl*>(dialog.Button2.get())}) {
    EXPECT_EQ(h, c->Handle());
    h = GetNextDlgTabItem(dialog.Handle(), h, FALSE);
  }
  const LONG_PTR treeStyle = GetWindowLongPtrA(tree().Handle(), GWL_STYLE);
  EXPECT_EQ(treeStyle & TVS_LINESATROOT, 0) << "ShowRoot off";
  EXPECT_EQ(TreeView_GetIndent(tree().Handle()), 19u);
}

TEST_F(SelectDir, TreeShowsMyComputerWithItsDrives) {
  TTreeNode root = tree().Root();
  ASSERT_TRUE(root);
  EXPECT_FALSE(root.Parent());
  EXPECT_FALSE(root.Text().empty());
  EXPECT_EQ(tree().NodePath(root), "") << "My Computer is no folder of the disk";
  TTreeNode drive = ChildFor(root, "C:");
  ASSERT_TRUE(drive) << "no node for drive C:";
  // The volume label in front of the letter differs between machines, so the test looks for the
  // "(C:)" part and not for the whole text.
  EXPECT_NE(drive.Text().find(u"(C:)"), std::u16string::npos) << Utf8Of(drive.Text());
  EXPECT_TRUE(drive.Parent() == root);
  // Folders only, read on demand.
  TTreeNode windows = ChildFor(drive, WindowsFolder());
  ASSERT_TRUE(windows);
  for (const TTreeNode& child : tree().Children(windows)) {
    const DWORD attributes = GetFileAttributesA(tree().NodePath(child).c_str());
    // INVALID_FILE_ATTRIBUTES has all bits set, the directory bit included, so a failed query
    // would pass as a folder without the first comparison.
    EXPECT_TRUE(attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY))
        << Utf8Of(child.Text());
  }
}

TEST_F(SelectDir, WritingSelectDirShowsTheTextAndSelectsAnExistingFolder) {
  // Remembered so that a path that does not exist can be shown to leave the selection where it
  // was.
  const TTreeNode before = tree().Selected();
  dialog.SetSelectDir("  X:\\Not\\There  ");
  EXPECT_EQ(dialog.SelDestPath->Text(), "  X:\\Not\\There  ");
  EXPECT_TRUE(tree().Selected() == before) << "the tree is left alone";
  // The edit keeps the blanks as written, while SelectDir() returns the text trimmed.
  EXPECT_EQ(dialog.SelectDir(), "X:\\Not\\There");

  const std::string folder = WindowsFolder() + "\\system32";
  dialog.SetSelectDir(folder);
  EXPECT_EQ(dialog.SelDestPath->Text(), folder) << "selection before showing changes no text";
  // Compared without regard to case, because the folder's name on disk may be spelt System32.
  EXPECT_EQ(lstrcmpiA(tree().NodePath(tree().Selected()).c_str(), folder.c_str()), 0);
  RECT r;
  // The tree view gives no rectangle for an item under a collapsed parent, so success here means
  // that every ancestor has been expanded.
  EXPECT_TRUE(TreeView_GetItemRect(tree().Handle(), tree().Selected().Item(), &r, TRUE))
      << "revealed by expanding its parents";
}

TEST_F(SelectDir, SelectingANodeOnScreenPutsItsPathIntoTheEdit) {
  // The dialog has to be on screen first: a selection made before showing leaves the edit's text
  // unchanged.
  dialog.Show();
  TTreeNode root = tree().Root();
  TTreeNode drive = ChildFor(root, "C:");
  ASSERT_TRUE(drive);
  TTreeNode windows = ChildFor(drive, WindowsFolder());
  ASSERT_TRUE(windows);
  TTreeNode system = ChildFor(windows, WindowsFolder() + "\\system32");
  ASSERT_TRUE(system);

  // A text that no node would produce, so the next check proves that the selection replaced it.
  dialog.SelDestPath->SetText("typed by the user");
  tree().Select(drive);
  EXPECT_EQ(dialog.SelDestPath->Text(), "C:\\") << "a drive keeps its backslash";
  tree().Select(windows);
  // The expected text is built from the nodes' display names below the drive, so it follows the
  // tree's spelling of the folder.
  EXPECT_EQ(dialog.SelDestPath->CaptionWide(), u"C:\\" + windows.Text());
  tree().Select(system);
  EXPECT_EQ(dialog.SelDestPath->CaptionWide(), u"C:\\" + windows.Text() + u"\\" + system.Text());
  tree().Select(root);
  EXPECT_EQ(dialog.SelDestPath->CaptionWide(), root.Text()) << "no drive above: the display name";
  tree().Select(TTreeNode());
  EXPECT_EQ(dialog.SelDestPath->Text(), "") << "no node at all";
}

TEST_F(SelectDir, PathRuleTakesTheCharacterBeforeTheFirstColon) {
  // Nodes made by hand in a plain tree view of the dialog's own, for texts that the shell
  // does not give everywhere.
  HWND view = CreateWindowExA(0, WC_TREEVIEWA, "", WS_CHILD, 0, 0, 10, 10, dialog.Handle(),
                              nullptr, ProgramInstance(), nullptr);
  auto add = [&](HTREEITEM parent, const char* text) {
    TVINSERTSTRUCTA insert = {};
    insert.hParent = parent;
    insert.hInsertAfter = TVI_LAST;
    insert.item.mask = TVIF_TEXT;
    // pszText is declared non-const because the same structure also serves for reading text back;
    // inserting an item does not write to it.
    insert.item.pszText = const_cast<char*>(text);
    return reinterpret_cast<HTREEITEM>(
        SendMessageA(view, TVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&insert)));
  };
  HTREEITEM computer = add(TVI_ROOT, "我的电脑");
  // Two colons on purpose: the first follows "D" and gives "D:\", while the last follows "份" and
  // would give a wrong drive.
  HTREEITEM disk = add(computer, "本地磁盘 (D:) 备份:2");
  HTREEITEM folder = add(disk, "程序");
  HTREEITEM special = add(computer, "控制面板");
  HTREEITEM inner = add(special, "打印机");
  EXPECT_EQ(NodeToDirText(TTreeNode(view, disk)), u"D:\\");
  // The folder's own text has no colon, so the drive comes from its parent and the name is
  // appended: "D:\" plus "程序".
  EXPECT_EQ(NodeToDirText(TTreeNode(view, folder)), W936("D:\\程序"));
  // With no colon on the way up, the names from the root down are joined with backslashes instead.
  EXPECT_EQ(NodeToDirText(TTreeNode(view, inner)), W936("我的电脑\\控制面板\\打印机"));
  EXPECT_EQ(NodeToDirText(TTreeNode()), u"");
  DestroyWindow(view);
}

TEST_F(SelectDir, OkNeedsANonBlankTextAndEndsWithTheTrimmedText) {
  dialog.Show();
  for (const char* blank : {"", "   ", "\t \r\n"}) {
    dialog.SelDestPath->SetText(blank);
    dialog.ButtonOK->Click();
    EXPECT_EQ(dialog.ModalResult(), mrNone) << "'" << blank << "'";
  }
  dialog.SelDestPath->SetText("  D:\\Apps  ");
  dialog.ButtonOK->Click();
  EXPECT_EQ(dialog.ModalResult(), mrOk);
  EXPECT_EQ(dialog.SelectDir(), "D:\\Apps");
}

// A folder that code page 936 cannot hold, typed or picked, is refused with a message and the
// dialog stays open; one it holds, in any script, ends it.
TEST_F(SelectDir, OkRefusesAFolderThatCodePage936CannotHold) {
  dialog.Show();
  {
    // In place before the click, because a message box holds this thread until something answers
    // it.
    TBoxAnswerer boxes;
    dialog.SelDestPath->SetCaptionWide(u"  C:\\Straße\\데이터  ");
    dialog.ButtonOK->Click();
    EXPECT_EQ(dialog.ModalResult(), mrNone);
    EXPECT_EQ(boxes.Texts(), std::vector<std::string>{
                                 "目录 \"C:\\Stra?e\\???\" 中含有本安装程序不支持的字符（显示为“?”），"
                                 "请选择其他目录。"});
  }
  // The same dialog is used again after the refusal, which shows that it can still be ended with
  // OK.
  dialog.SelDestPath->SetCaptionWide(u"D:\\Программа αβ");
  dialog.ButtonOK->Click();
  EXPECT_EQ(dialog.ModalResult(), mrOk);
  // Converting the narrow result back to wide text shows that no character was lost on the way
  // through code page 936.
  EXPECT_EQ(W936(dialog.SelectDir()), u"D:\\Программа αβ");
}

// Shown modally, worked from a second thread: Escape is not bound to Cancel, Enter presses
// OK, Cancel and the close box cancel.
TEST_F(SelectDir, ModalResults) {
  auto work = [](const std::function<void(HWND)>& act) {
    // act is captured by value because the thread goes on running after work has returned and its
    // parameter is gone.
    return TThread([act] {
      HWND chooser = ui::WaitTop("选择目录", 10000, GetCurrentProcessId());
      if (chooser != nullptr) act(chooser);
    });
  };
  dialog.SetSelectDir("C:\\Typed");

  TThread keys = work([](HWND chooser) {
    // The edit is found by its text, so the path set above must match this one exactly.
    HWND edit = ui::FindControl(chooser, "Edit", "C:\\Typed");
    // Posted messages are handled in order, so Escape arrives before Enter. If Escape cancelled,
    // ShowModal would return mrCancel and not the expected mrOk.
    PostMessageA(edit, WM_KEYDOWN, VK_ESCAPE, 0);
    PostMessageA(edit, WM_KEYUP, VK_ESCAPE, 0);
    PostMessageA(edit, WM_KEYDOWN, VK_RETURN, 0);
    PostMessageA(edit, WM_KEYUP, VK_RETURN, 0);
  });
  // ShowModal blocks this thread until the dialog ends, so the helper thread has to be started
  // before the call.
  EXPECT_EQ(dialog.ShowModal(), mrOk);
  keys.join();
  EXPECT_FALSE(dialog.Visible());

  // The dialog is shown again after ending with mrOk, so this also checks that the earlier result
  // does not carry over.
  TThread cancel = work([](HWND chooser) { ui::Click(ui::FindControl(chooser, "Button", "取消(&C)")); });
  EXPECT_EQ(dialog.ShowModal(), mrCancel);
  cancel.join();

  // SC_CLOSE is the system command that the close box itself sends.
  TThread close = work([](HWND chooser) { PostMessageA(chooser, WM_SYSCOMMAND, SC_CLOSE, 0); });
  EXPECT_EQ(dialog.ShowModal(), mrCancel);
  close.join();
}

}  // namespace
