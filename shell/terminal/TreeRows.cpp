#include "shell/terminal/TreeRows.h"

#include "shell/ScanCommands.h"

namespace {

struct LineSet {
    const wchar_t* through;     // an ancestor's line passes by
    const wchar_t* branch;      // connector to an item with a later sibling
    const wchar_t* lastBranch;  // connector to the last sibling
    const wchar_t* leaf;        // in place of the button, for an item without children
};

const LineSet unicodeLineSet{L"\u2502  ", L"\u251C\u2500", L"\u2514\u2500", L"\u2500\u2500\u2500"};
const LineSet asciiLineSet{L"|  ", L"|-", L"`-", L"---"};

// What the rows need of each item that shows, indexed by handle.
struct ShownItem {
    int row = -1;           // -1: does not show
    int depth = 0;
    bool lastShown = false;  // the last of its siblings that show
    bool hasButton = false;
};

struct ShownOrder {
    std::uint64_t treeVersion = ~std::uint64_t{0};
    bool hideEmptyPorts = false;
    std::vector<TreeItem> rows;
    std::vector<ShownItem> items;  // items[handle]
};

ShownOrder shownOrder;

bool showsItem(const MemoryTreeItem& item, bool hideEmptyPorts) { return !(hideEmptyPorts && isEmptyPort(item)); }

// The last sibling that shows, or null.
const MemoryTreeItem* lastShownOf(const std::vector<TreeItem>& siblings, bool hideEmptyPorts) {
    for (auto at = siblings.rbegin(); at != siblings.rend(); ++at)
        if (const MemoryTreeItem* item = findMemoryTreeItem(*at); item != nullptr && showsItem(*item, hideEmptyPorts))
            return item;
    return nullptr;
}

// Depth first, without recursion: a deep chain of hubs cannot exhaust the stack.
void addShownRows(ShownOrder& order) {
    struct Level {
        const std::vector<TreeItem>* siblings;
        std::size_t next;
        int depth;
        TreeItem last;
    };
    std::vector<Level> stack{{&memoryTree.topLevel, 0, 0, 0}};
    if (const MemoryTreeItem* last = lastShownOf(memoryTree.topLevel, order.hideEmptyPorts)) stack.back().last = last->handle;
    while (!stack.empty()) {
        Level& level = stack.back();
        if (level.next == level.siblings->size()) {
            stack.pop_back();
            continue;
        }
        const MemoryTreeItem* item = findMemoryTreeItem((*level.siblings)[level.next++]);
        if (item == nullptr || !showsItem(*item, order.hideEmptyPorts)) continue;
        ShownItem& shown = order.items[item->handle];
        shown.row = static_cast<int>(order.rows.size());
        shown.depth = level.depth;
        shown.lastShown = item->handle == level.last;
        const MemoryTreeItem* lastChild = lastShownOf(item->children, order.hideEmptyPorts);
        // A controller or hub whose ports are all hidden shows as a leaf.
        shown.hasButton = item->hasChildren && !(order.hideEmptyPorts && lastChild == nullptr && !item->children.empty());
        order.rows.push_back(item->handle);
        if (item->expanded && lastChild != nullptr)
            stack.push_back(Level{&item->children, 0, level.depth + 1, lastChild->handle});
    }
}

const ShownOrder& currentOrder(bool hideEmptyPorts) {
    if (shownOrder.treeVersion != memoryTree.version || shownOrder.hideEmptyPorts != hideEmptyPorts) {
        shownOrder = ShownOrder{};
        shownOrder.treeVersion = memoryTree.version;
        shownOrder.hideEmptyPorts = hideEmptyPorts;
        shownOrder.items.resize(memoryTree.items.size() + 1);
        addShownRows(shownOrder);
    }
    return shownOrder;
}

const wchar_t* buttonText(const MemoryTreeItem& item, bool hasButton, const LineSet& lines, int depth) {
    if (hasButton) return item.expanded ? L"[-]" : L"[+]";
    return depth == 0 ? L"   " : lines.leaf;
}

// Children's lines hang below their parent's button; a top-level item's
// button starts one column further left than its children's lines.
std::wstring throughLines(const ShownOrder& order, const MemoryTreeItem& item, const LineSet& lines) {
    std::vector<const MemoryTreeItem*> ancestors;
    for (const MemoryTreeItem* at = findMemoryTreeItem(item.parent); at != nullptr; at = findMemoryTreeItem(at->parent))
        ancestors.push_back(at);
    std::wstring through;
    for (auto at = ancestors.rbegin(); at != ancestors.rend(); ++at) {
        const ShownItem& ancestor = order.items[(*at)->handle];
        through += ancestor.depth == 0 ? L" " : (ancestor.lastShown ? L"   " : lines.through);
    }
    return through;
}

}  // namespace

std::size_t shownRowCount(bool hideEmptyPorts) { return currentOrder(hideEmptyPorts).rows.size(); }

TreeItem shownRowItem(std::size_t index, bool hideEmptyPorts) {
    const ShownOrder& order = currentOrder(hideEmptyPorts);
    return index < order.rows.size() ? order.rows[index] : 0;
}

int shownRowIndex(TreeItem item, bool hideEmptyPorts) {
    const ShownOrder& order = currentOrder(hideEmptyPorts);
    return item < order.items.size() ? order.items[item].row : -1;
}

TreeRow shownRow(std::size_t index, bool unicodeLines, bool hideEmptyPorts) {
    const ShownOrder& order = currentOrder(hideEmptyPorts);
    const MemoryTreeItem* item = index < order.rows.size() ? findMemoryTreeItem(order.rows[index]) : nullptr;
    if (item == nullptr) return TreeRow{0, 0, {}, false};
    const LineSet& lines = unicodeLines ? unicodeLineSet : asciiLineSet;
    const ShownItem& shown = order.items[item->handle];
    std::wstring prefix = throughLines(order, *item, lines);
    if (shown.depth > 0) prefix += shown.lastShown ? lines.lastBranch : lines.branch;
    prefix += buttonText(*item, shown.hasButton, lines, shown.depth);
    prefix += L' ';
    return TreeRow{item->handle, shown.depth, prefix, shown.hasButton};
}

std::vector<TreeRow> visibleTreeRows(bool unicodeLines, bool hideEmptyPorts) {
    std::vector<TreeRow> rows;
    for (std::size_t i = 0; i < shownRowCount(hideEmptyPorts); ++i) rows.push_back(shownRow(i, unicodeLines, hideEmptyPorts));
    return rows;
}

bool isEmptyPort(const MemoryTreeItem& item) {
    return placeOfNode(item.param).kind == NodeKind::port && item.children.empty();
}

int treeButtonColumn(const TreeRow& row) { return 3 * row.depth; }

GlyphKind glyphKind(const MemoryTreeItem& item) {
    switch (placeOfNode(item.param).kind) {
        case NodeKind::computer: return GlyphKind::computer;
        case NodeKind::controller: return GlyphKind::controller;
        case NodeKind::port: return item.children.empty() ? GlyphKind::emptyPort : GlyphKind::port;
        case NodeKind::hub: return GlyphKind::hub;
        case NodeKind::device:
        case NodeKind::none: break;
    }
    return GlyphKind::device;
}

const wchar_t* kindGlyph(GlyphKind kind, bool unicodeLines) {
    switch (kind) {
        case GlyphKind::computer: return unicodeLines ? L"\u25A0" : L"#";    // ■
        case GlyphKind::controller: return unicodeLines ? L"\u25C6" : L"=";  // ◆
        case GlyphKind::port: return unicodeLines ? L"\u25C9" : L"o";        // ◉
        case GlyphKind::emptyPort: return unicodeLines ? L"\u25CB" : L".";   // ○
        case GlyphKind::hub: return unicodeLines ? L"\u25C8" : L"+";         // ◈
        case GlyphKind::device: return unicodeLines ? L"\u25CF" : L"*";      // ●
    }
    return L"?";
}

int treeRowIndex(const std::vector<TreeRow>& rows, TreeItem item) {
    for (std::size_t i = 0; i < rows.size(); ++i)
        if (rows[i].item == item) return static_cast<int>(i);
    return -1;
}
