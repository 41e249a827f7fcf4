#include "ShellTreeView.h"

#include <commctrl.h>
#include <shellapi.h>

#include <algorithm>

#include "Font.h"
#include "InstCodes.h"
#include "SysFiles.h"
#include "SysText.h"

namespace {

// The text of a shell name, in UTF-16 as the shell gives it (a name in the ANSI forms is in
// the system's code page).
TWideText StrRetText(STRRET& name, LPCITEMIDLIST pidl) {
  auto fromAnsi = [](const char* text) {
    const int len = MultiByteToWideChar(CP_ACP, 0, text, -1, nullptr, 0);
    TWideText out(len > 1 ? static_cast<size_t>(len) : 1, u'\0');
    if (len > 1) MultiByteToWideChar(CP_ACP, 0, text, -1, WBuf(out), len);
    out.resize(len > 1 ? static_cast<size_t>(len - 1) : 0);
    return out;
  };
  TWideText text;
  switch (name.uType) {
    case STRRET_WSTR:
      if (name.pOleStr != nullptr) {
        text = WideOf(name.pOleStr);
        CoTaskMemFree(name.pOleStr);
      }
      break;
    case STRRET_OFFSET:
      text = fromAnsi(reinterpret_cast<const char*>(pidl) + name.uOffset);
      break;
    case STRRET_CSTR:
      text = fromAnsi(name.cStr);
      break;
  }
  return text;
}

TWideText DisplayName(IShellFolder* folder, LPCITEMIDLIST pidl, SHGDNF flags) {
  STRRET name = {};
  if (FAILED(folder->GetDisplayNameOf(pidl, flags, &name))) return TWideText();
  return StrRetText(name, pidl);
}

// Icon of a node in the system's image list.
int IconIndex(LPCITEMIDLIST pidl, UINT extra) {
  SHFILEINFOA info = {};
  SHGetFileInfoA(reinterpret_cast<LPCSTR>(pidl), 0, &info, sizeof info,
                 SHGFI_PIDL | SHGFI_SYSICONINDEX | SHGFI_SMALLICON | extra);
  return info.iIcon;
}

// A folder path without its trailing backslash, for comparing.
std::string Normalised(const std::string& path) {
  const std::string full = SysGetFullPathName(path);
  std::string out = full.empty() ? path : full;
  while (EndsWithChar(out, '\\')) out.pop_back();
  return out;
}

// True when target is folder itself or lies below it.
bool Covers(const std::string& folder, const std::string& target, bool& same) {
  same = SameTextIgnoreCase(folder, target);
  if (same) return true;
  // The "\" after the folder's part must be a character of its own.
  return target.size() > folder.size() && EndsWithChar(target.substr(0, folder.size() + 1), '\\') &&
         SameTextIgnoreCase(folder, target.substr(0, folder.size()));
}

}  // namespace

TWideText TTreeNode::Text() const {
  if (item_ == nullptr) return TWideText();
  if (!WideApi()) {
    char buffer[1024] = "";
    TVITEMA item = {};
    item.mask = TVIF_TEXT;
    item.hItem = item_;
    item.pszText = buffer;
    item.cchTextMax = sizeof buffer;
    SendMessageA(tree_, TVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&item));
    return item.pszText != nullptr ? SystemWide(item.pszText) : TWideText();
  }
  wchar_t buffer[1024] = L"";
  TVITEMW item = {};
  item.mask = TVIF_TEXT;
  item.hItem = item_;
  item.pszText = buffer;
  item.cchTextMax = 1024;
  SendMessageW(tree_, TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&item));
  return item.pszText != nullptr ? WideOf(item.pszText) : TWideText();
}

TTreeNode TTreeNode::Parent() const {
  if (item_ == nullptr) return TTreeNode();
  return TTreeNode(tree_, TreeView_GetParent(tree_, item_));
}

TShellTreeView::TShellTreeView(HWND parent, const TFont& font, int left, int top, int width,
                               int height) {
  // Root node without lines to a root (ShowRoot off), buttons to expand, selection shown
  // also without the focus.
  CreateControlWindow(WS_EX_CLIENTEDGE, "SysTreeView32", "",
                      WS_CHILD | WS_VISIBLE | WS_TABSTOP | TVS_HASBUTTONS | TVS_HASLINES |
                          TVS_SHOWSELALWAYS,
                      left, top, width, height, parent, NewControlId());
  SetFont(font);
  TreeView_SetIndent(handle_, Scale(kIndent));

  // The system's image list of small icons (shared: the tree view never frees it).
  SHFILEINFOA info = {};
  auto images = reinterpret_cast<HIMAGELIST>(
      SHGetFileInfoA("C:\\", 0, &info, sizeof info, SHGFI_SYSICONINDEX | SHGFI_SMALLICON));
  if (images != nullptr) TreeView_SetImageList(handle_, images, TVSIL_NORMAL);

  if (FAILED(SHGetDesktopFolder(desktop_.Receive()))) return;
  ITEMIDLIST* computer = nullptr;
  if (FAILED(SHGetSpecialFolderLocation(handle_, CSIDL_DRIVES, &computer))) return;
  TPidl root(computer);
  const TWideText name = DisplayName(desktop_.Get(), root.get(), SHGDN_NORMAL);
  HTREEITEM item = AddNode(TVI_ROOT, std::move(root), name, true);
  FillChildren(item);
  TreeView_Expand(handle_, item, TVE_EXPAND);
}

void TShellTreeView::ApplyDpi(int dpi) {
  TControl::ApplyDpi(dpi);
  TreeView_SetIndent(handle_, Scale(kIndent));
}

TShellTreeView::~TShellTreeView() {
  // The window goes first, so its last notifications do not reach a half-destroyed object.
  DestroyHandle();
}

TShellTreeView::TNodeData* TShellTreeView::DataOf(HTREEITEM item) const {
  TVITEMA tv = {};
  tv.mask = TVIF_PARAM;
  tv.hItem = item;
  if (item == nullptr || !TreeView_GetItem(handle_, &tv)) return nullptr;
  return reinterpret_cast<TNodeData*>(tv.lParam);
}

namespace {
// The insert message of either width for a node with its text, data, button and icons.
template <class Insert, class Char>
HTREEITEM InsertNode(HWND tree, UINT message, HTREEITEM parent, Char* text, LPARAM data,
                     bool hasChildren, int image, int selectedImage) {
  Insert insert = {};
  insert.hParent = parent;
  insert.hInsertAfter = TVI_LAST;
  insert.item.mask = TVIF_TEXT | TVIF_PARAM | TVIF_CHILDREN | TVIF_IMAGE | TVIF_SELECTEDIMAGE;
  insert.item.pszText = text;
  insert.item.lParam = data;
  insert.item.cChildren = hasChildren ? 1 : 0;
  insert.item.iImage = image;
  insert.item.iSelectedImage = selectedImage;
  return reinterpret_cast<HTREEITEM>(
      SendMessageA(tree, message, 0, reinterpret_cast<LPARAM>(&insert)));
}
}  // namespace

HTREEITEM TShellTreeView::AddNode(HTREEITEM parent, TPidl pidl, const TWideText& text,
                                  bool hasChildren) {
  nodes_.emplace_back(new TNodeData);
  TNodeData* data = nodes_.back().get();
  const int image = IconIndex(pidl.get(), 0);
  const int selectedImage = IconIndex(pidl.get(), SHGFI_OPENICON);
  data->pidl = std::move(pidl);
  const LPARAM param = reinterpret_cast<LPARAM>(data);
  // The shell's name as it gives it: in UTF-16 on the NT family.
  if (WideApi()) {
    TWideText name = text;
    return InsertNode<TVINSERTSTRUCTW>(handle_, TVM_INSERTITEMW, parent, WBuf(name), param,
                                       hasChildren, image, selectedImage);
  }
  std::string name = FromSystemWide(text);
  return InsertNode<TVINSERTSTRUCTA>(handle_, TVM_INSERTITEMA, parent, &name[0], param,
                                     hasChildren, image, selectedImage);
}

void TShellTreeView::FillChildren(HTREEITEM item) {
  TNodeData* data = DataOf(item);
  if (data == nullptr || data->filled) return;
  data->filled = true;

  TComPtr<IShellFolder> folder;
  TComPtr<IEnumIDList> items;
  std::vector<TPidl> children;
  if (SUCCEEDED(desktop_->BindToObject(data->pidl.get(), nullptr, __uuidof(IShellFolder),
                                       reinterpret_cast<void**>(folder.Receive()))) &&
      folder->EnumObjects(handle_, SHCONTF_FOLDERS, items.Receive()) == S_OK && items) {
    ITEMIDLIST* child = nullptr;
    ULONG fetched = 0;
    while (items->Next(1, &child, &fetched) == S_OK && fetched == 1) children.emplace_back(child);
  }
  // In the shell's own order (by name, drives by letter).
  std::stable_sort(children.begin(), children.end(), [&](const TPidl& a, const TPidl& b) {
    return static_cast<short>(HRESULT_CODE(folder->CompareIDs(0, a.get(), b.get()))) < 0;
  });

  for (TPidl& child : children) {
    SFGAOF attributes = SFGAO_HASSUBFOLDER | SFGAO_FOLDER;
    LPCITEMIDLIST relative = child.get();
    if (FAILED(folder->GetAttributesOf(1, &relative, &attributes))) attributes = 0;
    const TWideText name = DisplayName(folder.Get(), child.get(), SHGDN_INFOLDER);
    TPidl absolute(ILCombine(data->pidl.get(), child.get()));
    if (!absolute) continue;
    AddNode(item, std::move(absolute), name, (attributes & SFGAO_HASSUBFOLDER) != 0);
  }
  if (children.empty()) {
    // No button for a folder that turned out to have no sub-folders.
    TVITEMA tv = {};
    tv.mask = TVIF_CHILDREN;
    tv.hItem = item;
    tv.cChildren = 0;
    TreeView_SetItem(handle_, &tv);
  }
}

TTreeNode TShellTreeView::Root() const { return TTreeNode(handle_, TreeView_GetRoot(handle_)); }

TTreeNode TShellTreeView::Selected() const {
  return TTreeNode(handle_, TreeView_GetSelection(handle_));
}

void TShellTreeView::Select(const TTreeNode& node) {
  TreeView_SelectItem(handle_, node.Item());
  if (node) TreeView_EnsureVisible(handle_, node.Item());
}

std::vector<TTreeNode> TShellTreeView::Children(const TTreeNode& node) {
  std::vector<TTreeNode> out;
  if (!node) return out;
  FillChildren(node.Item());
  for (HTREEITEM c = TreeView_GetChild(handle_, node.Item()); c != nullptr;
       c = TreeView_GetNextSibling(handle_, c)) {
    out.emplace_back(handle_, c);
  }
  return out;
}

std::string TShellTreeView::NodePath(const TTreeNode& node) const {
  TNodeData* data = DataOf(node.Item());
  if (data == nullptr) return std::string();
  if (WideApi()) {
    wchar_t path[MAX_PATH * 2] = L"";
    if (!SHGetPathFromIDListW(data->pidl.get(), path)) return std::string();
    return WideToCp936(path, wcslen(path));
  }
  char path[MAX_PATH * 2] = "";
  if (!SHGetPathFromIDListA(data->pidl.get(), path)) return std::string();
  return path;
}

bool TShellTreeView::SelectPath(const std::string& path) {
  const DWORD attributes = SysGetFileAttributes(path);
  if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
    return false;
  }
  const std::string target = Normalised(path);
  // Down from My Computer, always into the child whose folder holds the target.
  TTreeNode node = Root();
  while (node) {
    TTreeNode next;
    for (const TTreeNode& child : Children(node)) {
      const std::string folder = NodePath(child);
      bool same = false;
      if (folder.empty() || !Covers(Normalised(folder), target, same)) continue;
      if (same) {
        Select(child);
        return true;
      }
      next = child;
      break;
    }
    node = next;
  }
  return false;
}

bool TShellTreeView::HandleNotify(UINT msg, WPARAM, LPARAM lParam, LRESULT& result) {
  if (msg != WM_NOTIFY) return false;
  const auto* header = reinterpret_cast<const NMHDR*>(lParam);
  // The text-less parts of the ANSI and Unicode forms are laid out alike.
  const auto* tree = reinterpret_cast<const NMTREEVIEWA*>(lParam);
  switch (header->code) {
    case TVN_ITEMEXPANDINGA:
    case TVN_ITEMEXPANDINGW:
      if (tree->action & TVE_EXPAND) FillChildren(tree->itemNew.hItem);
      result = FALSE;  // let it expand
      return true;
    case TVN_SELCHANGEDA:
    case TVN_SELCHANGEDW:
      if (OnChange) OnChange(TTreeNode(handle_, tree->itemNew.hItem));
      result = 0;
      return true;
    case NM_RCLICK: {
      // A right click selects the node under the mouse (RightClickSelect).
      TVHITTESTINFO hit = {};
      GetCursorPos(&hit.pt);
      ScreenToClient(handle_, &hit.pt);
      if (HTREEITEM item = TreeView_HitTest(handle_, &hit)) TreeView_SelectItem(handle_, item);
      result = 0;
      return true;
    }
    default:
      return false;
  }
}
