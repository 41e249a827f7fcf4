// TShellTreeView: a tree view (SysTreeView32) of the shell's folders below My Computer:
// drives and folders, named (in UTF-16, whatever code page could hold the names) and drawn
// with the icons as the shell shows them. A node's
// children are read from the shell when it is first expanded.
#pragma once

#include <shlobj.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ComPtr.h"
#include "Control.h"

class TFont;

// A node of a tree view, or none.
class TTreeNode {
public:
  TTreeNode() = default;
  TTreeNode(HWND tree, HTREEITEM item) : tree_(tree), item_(item) {}

  explicit operator bool() const { return item_ != nullptr; }
  HTREEITEM Item() const { return item_; }
  // The node's text as the shell named it, in UTF-16.
  TWideText Text() const;
  // The parent node; none for the top node.
  TTreeNode Parent() const;
  bool operator==(const TTreeNode& other) const { return item_ == other.item_; }

private:
  HWND tree_ = nullptr;
  HTREEITEM item_ = nullptr;
};

class TShellTreeView : public TControl {
public:
  TShellTreeView(HWND parent, const TFont& font, int left, int top, int width, int height);
  ~TShellTreeView() override;

  // My Computer.
  TTreeNode Root() const;
  TTreeNode Selected() const;
  void Select(const TTreeNode& node);
  // The children of a node, read from the shell on first use.
  std::vector<TTreeNode> Children(const TTreeNode& node);
  // The file-system folder of a node as a text of the program ("?" for a character that code
  // page 936 lacks); empty for a node that is no folder of the disk.
  std::string NodePath(const TTreeNode& node) const;
  // Selects the node of an existing folder, expanding its parents so that it shows; false
  // (and nothing changes) when the path is no folder or the tree has no node for it.
  bool SelectPath(const std::string& path);

  // Runs each time the selected node changes, with the new node (possibly none).
  std::function<void(const TTreeNode&)> OnChange;

  bool HandleNotify(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) override;
  void ApplyDpi(int dpi) override;

private:
  static constexpr int kIndent = 19;  // pixels per level, at 96 dpi
  struct PidlFree {
    void operator()(ITEMIDLIST* pidl) const { ILFree(pidl); }
  };
  using TPidl = std::unique_ptr<ITEMIDLIST, PidlFree>;
  struct TNodeData {
    TPidl pidl;  // absolute, from the desktop
    bool filled = false;
  };

  TNodeData* DataOf(HTREEITEM item) const;
  HTREEITEM AddNode(HTREEITEM parent, TPidl pidl, const TWideText& text, bool hasChildren);
  void FillChildren(HTREEITEM item);

  // Declared first: COM is initialised before the shell objects and undone after them.
  TComInit com_;
  TComPtr<IShellFolder> desktop_;
  std::vector<std::unique_ptr<TNodeData>> nodes_;
};
