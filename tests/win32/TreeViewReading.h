// Reads the real tree view in treeWindow back, for the tests.
#pragma once

#include <windows.h>

#include <commctrl.h>

#include <string>
#include <vector>

#include "platform/Platform.h"

struct TreeItemView {
    std::string text;
    int children;  // cChildren
    LPARAM param;
    int image;
    int selectedImage;
    UINT state;
};

TreeItemView readTreeItem(TreeItem item);

// One line per item, depth-first in display order: two spaces per level,
// the text, "#" and the lParam, and " +" when the item has its children flag.
std::vector<std::string> treeOutline();

TreeItem selectedTreeItem();
