#include "platform/common/MemoryTree.h"

#include <cstring>

MemoryTree memoryTree;

namespace {

std::string textUpToNul(const char* text, int textLength) {
    if (text == nullptr || textLength <= 0) return std::string();
    const std::size_t length = strnlen(text, static_cast<std::size_t>(textLength));
    return std::string(text, length);
}

}  // namespace

MemoryTreeItem* findMemoryTreeItem(TreeItem item) {
    if (item == 0 || item > memoryTree.items.size()) return nullptr;
    return &memoryTree.items[item - 1];
}

void setItemExpanded(MemoryTreeItem& item, bool expanded) {
    item.expanded = expanded;
    ++memoryTree.version;
}

void memoryTreeSetChildren(TreeItem item) {
    ++memoryTree.version;
    if (MemoryTreeItem* found = findMemoryTreeItem(item)) found->hasChildren = true;
}

TreeItem memoryTreeInsert(const TreeInsertRequest& request) {
    MemoryTreeItem* parent = findMemoryTreeItem(request.parent);
    if (request.parent != 0 && parent == nullptr) return 0;  // as a tree view refuses a bad parent
    ++memoryTree.version;
    MemoryTreeItem item{};
    item.handle = memoryTree.items.size() + 1;
    item.parent = request.parent;
    item.text = textUpToNul(request.text, request.textLength);
    if (request.withImages) {
        item.image = request.image;
        item.selectedImage = request.selectedImage;
    }
    item.param = request.param;
    if (parent != nullptr)
        parent->children.push_back(item.handle);
    else
        memoryTree.topLevel.push_back(item.handle);
    memoryTree.items.push_back(item);
    return memoryTree.items.back().handle;
}

void memoryTreeSetText(TreeItem item, const char* text, int textLength) {
    ++memoryTree.version;
    if (MemoryTreeItem* found = findMemoryTreeItem(item)) found->text = textUpToNul(text, textLength);
}

void memoryTreeExpand(TreeItem item) {
    if (MemoryTreeItem* found = findMemoryTreeItem(item)) setItemExpanded(*found, true);
}

// The item list keeps its room: a refresh inserts about as many items again.
void memoryTreeDeleteAll() {
    memoryTree.items.clear();
    memoryTree.topLevel.clear();
    memoryTree.selected = 0;
    ++memoryTree.version;
}

void memoryTreeSelect(TreeItem item) {
    if (item == 0 || findMemoryTreeItem(item) != nullptr) memoryTree.selected = item;
}
