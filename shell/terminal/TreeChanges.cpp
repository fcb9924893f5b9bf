#include "shell/terminal/TreeChanges.h"

#include "platform/common/MemoryTree.h"
#include "shell/ScanCommands.h"

namespace {

// No device text may fill the status row by itself.
constexpr int textColumns = 60;

std::string placeKeyOf(const MemoryTreeItem& item) { return placeKey(placeOfNode(item.param)); }

// Controllers, devices and hubs are the things a change names; ports lie in between.
bool isThing(NodeKind kind) { return kind == NodeKind::controller || sitsOnPort(kind); }

TreeThing thingOf(const MemoryTreeItem& item) {
    if (placeOfNode(item.param).kind == NodeKind::controller) return TreeThing{item.text, "", ""};
    const MemoryTreeItem* port = findMemoryTreeItem(item.parent);
    const MemoryTreeItem* portParent = port != nullptr ? findMemoryTreeItem(port->parent) : nullptr;
    return TreeThing{item.text, port != nullptr ? port->text : "", portParent != nullptr ? portParent->text : ""};
}

void addSnapshot(const std::vector<TreeItem>& siblings, TreeSnapshot* snapshot) {
    for (const TreeItem handle : siblings) {
        const MemoryTreeItem* item = findMemoryTreeItem(handle);
        if (item == nullptr) continue;
        const std::string key = placeKeyOf(*item);
        if (isThing(placeOfNode(item->param).kind) && snapshot->things.emplace(key, thingOf(*item)).second)
            snapshot->order.push_back(key);
        if (item->hasChildren && !item->expanded) snapshot->closed.push_back(key);
        addSnapshot(item->children, snapshot);
    }
}

std::vector<std::string> placesUpFrom(TreeItem selected) {
    std::vector<std::string> places;
    for (const MemoryTreeItem* at = findMemoryTreeItem(selected); at != nullptr; at = findMemoryTreeItem(at->parent))
        places.push_back(placeKeyOf(*at));
    return places;
}

std::map<std::string, MemoryTreeItem*> itemsByPlace() {
    std::map<std::string, MemoryTreeItem*> items;
    for (MemoryTreeItem& item : memoryTree.items) items.emplace(placeKeyOf(item), &item);
    return items;
}

bool sameThing(const TreeThing& a, const TreeThing& b) { return a.text == b.text; }

// The things of `from` that `other` lacks at their place, in tree order.
std::vector<const TreeThing*> missingFrom(const TreeSnapshot& from, const TreeSnapshot& other) {
    std::vector<const TreeThing*> missing;
    for (const std::string& key : from.order) {
        const TreeThing& thing = from.things.at(key);
        const auto found = other.things.find(key);
        if (found == other.things.end() || !sameThing(found->second, thing)) missing.push_back(&thing);
    }
    return missing;
}

std::wstring thingText(const TreeThing& thing, ByteEncoding encoding, bool unicodeLines) {
    std::wstring text = cutText(displayText(thing.text, encoding, textColumns), textColumns, unicodeLines);
    while (!text.empty() && text.back() == L' ') text.pop_back();
    if (thing.port.empty()) return text;
    return text + L" on " + displayText(thing.port, encoding, textColumns) + L" of " +
           displayText(thing.portParent, encoding, textColumns);
}

}  // namespace

TreeSnapshot takeTreeSnapshot() {
    TreeSnapshot snapshot;
    addSnapshot(memoryTree.topLevel, &snapshot);
    snapshot.selected = placesUpFrom(memoryTree.selected);
    return snapshot;
}

void restoreTreeView(const TreeSnapshot& before) {
    const std::map<std::string, MemoryTreeItem*> items = itemsByPlace();
    for (const std::string& key : before.closed)
        if (const auto found = items.find(key); found != items.end()) setItemExpanded(*found->second, false);
    for (const std::string& key : before.selected) {
        if (const auto found = items.find(key); found != items.end()) {
            platform->treeSelect(found->second->handle);
            return;
        }
    }
}

TreeChange describeTreeChanges(const TreeSnapshot& before, const TreeSnapshot& after, ByteEncoding encoding,
                               bool unicodeLines) {
    const std::vector<const TreeThing*> added = missingFrom(after, before);
    const std::vector<const TreeThing*> removed = missingFrom(before, after);
    const std::size_t count = added.size() + removed.size();
    if (count == 0) return TreeChange{false, L"USB devices changed: scanned again, the tree is the same"};
    std::wstring text = added.empty() ? L"removed: " + thingText(*removed.front(), encoding, unicodeLines)
                                      : L"added: " + thingText(*added.front(), encoding, unicodeLines);
    if (count > 1) text += L" (and " + std::to_wstring(count - 1) + L" more)";
    return TreeChange{true, text};
}
