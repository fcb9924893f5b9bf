#include "tests/win32/TreeViewReading.h"

#include "platform/win32/Win32Platform.h"

namespace {

HTREEITEM nextItem(HTREEITEM item, WPARAM relation) {
    return reinterpret_cast<HTREEITEM>(SendMessageW(treeWindow, TVM_GETNEXTITEM, relation, reinterpret_cast<LPARAM>(item)));
}

void outlineBelow(HTREEITEM first, int depth, std::vector<std::string>& lines) {
    for (HTREEITEM item = first; item != nullptr; item = nextItem(item, TVGN_NEXT)) {
        const TreeItemView view = readTreeItem(reinterpret_cast<TreeItem>(item));
        lines.push_back(std::string(2 * static_cast<std::size_t>(depth), ' ') + view.text + " #" + std::to_string(view.param) +
                        (view.children ? " +" : ""));
        outlineBelow(nextItem(item, TVGN_CHILD), depth + 1, lines);
    }
}

}  // namespace

TreeItemView readTreeItem(TreeItem item) {
    char text[260] = {};
    TVITEMA query{};
    query.mask = TVIF_TEXT | TVIF_CHILDREN | TVIF_PARAM | TVIF_IMAGE | TVIF_SELECTEDIMAGE | TVIF_STATE;
    query.hItem = reinterpret_cast<HTREEITEM>(item);
    query.pszText = text;
    query.cchTextMax = sizeof text;
    query.stateMask = TVIS_EXPANDED | TVIS_SELECTED;
    SendMessageA(treeWindow, TVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&query));
    return {text, query.cChildren, query.lParam, query.iImage, query.iSelectedImage, query.state};
}

std::vector<std::string> treeOutline() {
    std::vector<std::string> lines;
    outlineBelow(nextItem(nullptr, TVGN_ROOT), 0, lines);
    return lines;
}

TreeItem selectedTreeItem() {
    return reinterpret_cast<TreeItem>(nextItem(nullptr, TVGN_CARET));
}
