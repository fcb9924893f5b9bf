#include "platform/win32/Win32Platform.h"

#include <commctrl.h>

#include "platform/win32/Win32Operations.h"

HWND treeWindow = nullptr;

namespace {

HTREEITEM toTreeItem(TreeItem item) { return reinterpret_cast<HTREEITEM>(item); }

}  // namespace

void win32TreeSetChildren(TreeItem item) {
    TVITEMA change{};
    change.mask = TVIF_CHILDREN;
    change.hItem = toTreeItem(item);
    change.cChildren = 1;
    SendMessageA(treeWindow, TVM_SETITEMA, 0, reinterpret_cast<LPARAM>(&change));
}

TreeItem win32TreeInsert(const TreeInsertRequest& request) {
    TVINSERTSTRUCTA insert{};
    insert.hParent = toTreeItem(request.parent);
    insert.hInsertAfter = TVI_LAST;
    insert.item.mask = TVIF_TEXT | TVIF_PARAM | TVIF_CHILDREN;
    if (request.withImages) insert.item.mask |= TVIF_IMAGE | TVIF_SELECTEDIMAGE;
    // The tree view copies the text and never writes through pszText here.
    insert.item.pszText = const_cast<char*>(request.text);
    insert.item.cchTextMax = request.textLength;
    insert.item.iImage = request.image;
    insert.item.iSelectedImage = request.selectedImage;
    insert.item.cChildren = 0;
    insert.item.lParam = request.param;
    return static_cast<TreeItem>(
        SendMessageA(treeWindow, TVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&insert)));
}

void win32TreeSetText(TreeItem item, const char* text, int textLength) {
    TVITEMA change{};
    change.mask = TVIF_TEXT;
    change.hItem = toTreeItem(item);
    change.pszText = const_cast<char*>(text);
    change.cchTextMax = textLength;
    SendMessageA(treeWindow, TVM_SETITEMA, 0, reinterpret_cast<LPARAM>(&change));
}

void win32TreeExpand(TreeItem item) {
    SendMessageA(treeWindow, TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(toTreeItem(item)));
}

void win32TreeDeleteAll() {
    SendMessageA(treeWindow, TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(TVI_ROOT));
}

void win32TreeSelect(TreeItem item) {
    SendMessageA(treeWindow, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(toTreeItem(item)));
}
