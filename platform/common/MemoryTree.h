// An in-memory tree view that records what the tree view messages did.
//
// The simulated and Linux tables answer their tree operations with it, the
// dump prints it and the terminal UI draws it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/Platform.h"

struct MemoryTreeItem {
    TreeItem handle;
    TreeItem parent;       // 0 for a top-level item
    std::string text;      // up to the first NUL, as a C-string tree view keeps it
    int image;             // 0 when the insertion set no images
    int selectedImage;
    std::intptr_t param;   // lParam: the node number
    bool hasChildren;      // cChildren, set by TVIF_CHILDREN
    bool expanded;
    std::vector<TreeItem> children;  // in insertion order
};

struct MemoryTree {
    std::vector<MemoryTreeItem> items;  // handle h is items[h - 1]
    std::vector<TreeItem> topLevel;
    TreeItem selected = 0;
    // Counts every change of the items, their texts and folding (not of the
    // selection), so that views made from the tree know when to make them anew.
    std::uint64_t version = 0;
};

extern MemoryTree memoryTree;

// Null for 0 or a handle that no item has.
MemoryTreeItem* findMemoryTreeItem(TreeItem item);

// Opens or closes an item, as a front end's user does.
void setItemExpanded(MemoryTreeItem& item, bool expanded);

// The bodies of the tree operations of PlatformOps.
void memoryTreeSetChildren(TreeItem item);
TreeItem memoryTreeInsert(const TreeInsertRequest& request);
void memoryTreeSetText(TreeItem item, const char* text, int textLength);
void memoryTreeExpand(TreeItem item);
void memoryTreeDeleteAll();
void memoryTreeSelect(TreeItem item);
