#include "shell/terminal/TreeChanges.h"

#include "platform/common/MemoryTree.h"

namespace {

// No device text may fill the status row by itself.
constexpr int textColumns = 60;

void addSnapshot(const std::vector<TreeItem>& siblings, TreePath& path, TreeSnapshot* snapshot) {
    for (std::size_t i = 0; i < siblings.size(); ++i) {
        const MemoryTreeItem* item = findMemoryTreeItem(siblings[i]);
        if (item == nullptr) continue;
        path.push_back(i);
        if (path.size() % 2 == 0) {  // controllers, devices and hubs; ports are in between
            const MemoryTreeItem* port = findMemoryTreeItem(item->parent);
            const MemoryTreeItem* portParent = port != nullptr ? findMemoryTreeItem(port->parent) : nullptr;
            snapshot->things[path] = TreeThing{item->text, port != nullptr && path.size() > 2 ? port->text : "",
                                               portParent != nullptr && path.size() > 2 ? portParent->text : ""};
        }
        if (item->hasChildren && !item->expanded) snapshot->closed.push_back(path);
        if (item->handle == memoryTree.selected) snapshot->selected = path;
        addSnapshot(item->children, path, snapshot);
        path.pop_back();
    }
}

MemoryTreeItem* itemAt(const TreePath& path, std::size_t length) {
    const std::vector<TreeItem>* siblings = &memoryTree.topLevel;
    MemoryTreeItem* item = nullptr;
    for (std::size_t level = 0; level < length; ++level) {
        if (path[level] >= siblings->size()) return nullptr;
        item = findMemoryTreeItem((*siblings)[path[level]]);
        if (item == nullptr) return nullptr;
        siblings = &item->children;
    }
    return item;
}

bool sameThing(const TreeThing& a, const TreeThing& b) { return a.text == b.text; }

// The things of `from` that `other` lacks at their place.
std::vector<const TreeThing*> missingFrom(const TreeSnapshot& from, const TreeSnapshot& other) {
    std::vector<const TreeThing*> missing;
    for (const auto& [path, thing] : from.things) {
        const auto found = other.things.find(path);
        if (found == other.things.end() || !sameThing(found->second, thing)) missing.push_back(&thing);
    }
    return missing;
}

std::wstring thingText(const TreeThing& thing, ByteEncoding encoding) {
    std::wstring text = cutText(displayText(thing.text, encoding, textColumns), textColumns, false);
    while (!text.empty() && text.back() == L' ') text.pop_back();
    if (thing.port.empty()) return text;
    return text + L" on " + displayText(thing.port, encoding, textColumns) + L" of " +
           displayText(thing.portParent, encoding, textColumns);
}

}  // namespace

TreeSnapshot takeTreeSnapshot() {
    TreeSnapshot snapshot;
    TreePath path;
    addSnapshot(memoryTree.topLevel, path, &snapshot);
    return snapshot;
}

void restoreTreeView(const TreeSnapshot& before) {
    for (const TreePath& path : before.closed)
        if (MemoryTreeItem* item = itemAt(path, path.size())) item->expanded = false;
    for (std::size_t length = before.selected.size(); length > 0; --length) {
        if (const MemoryTreeItem* item = itemAt(before.selected, length)) {
            platform->treeSelect(item->handle);
            return;
        }
    }
}

std::wstring describeTreeChanges(const TreeSnapshot& before, const TreeSnapshot& after, ByteEncoding encoding) {
    const std::vector<const TreeThing*> added = missingFrom(after, before);
    const std::vector<const TreeThing*> removed = missingFrom(before, after);
    const std::size_t count = added.size() + removed.size();
    if (count == 0) return L"USB devices changed: scanned again, the tree is the same";
    std::wstring text = added.empty() ? L"removed: " + thingText(*removed.front(), encoding)
                                      : L"added: " + thingText(*added.front(), encoding);
    if (count > 1) text += L" (and " + std::to_wstring(count - 1) + L" more)";
    return text;
}
