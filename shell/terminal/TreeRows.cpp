#include "shell/terminal/TreeRows.h"

#include "shell/ScanCommands.h"

namespace {

struct LineSet {
    const wchar_t* through;    // an ancestor's line passes by
    const wchar_t* branch;     // connector to an item with a later sibling
    const wchar_t* lastBranch; // connector to the last sibling
    const wchar_t* leaf;       // in place of the button, for an item without children
};

const LineSet unicodeLineSet{L"\u2502  ", L"\u251C\u2500", L"\u2514\u2500", L"\u2500\u2500\u2500"};
const LineSet asciiLineSet{L"|  ", L"|-", L"`-", L"---"};

struct RowBuilder {
    const LineSet& lines;
    bool hideEmptyPorts;
    std::vector<TreeRow> rows;
    std::wstring through;  // the ancestors' part of the prefix
};

// The siblings that show, so that the last one shown gets the last branch.
std::vector<const MemoryTreeItem*> shownItems(const std::vector<TreeItem>& siblings, bool hideEmptyPorts) {
    std::vector<const MemoryTreeItem*> shown;
    for (const TreeItem handle : siblings) {
        const MemoryTreeItem* item = findMemoryTreeItem(handle);
        if (item != nullptr && !(hideEmptyPorts && isEmptyPort(*item))) shown.push_back(item);
    }
    return shown;
}

// hasButton: the item has children that show (hidden empty ports do not).
const wchar_t* buttonText(const MemoryTreeItem& item, bool hasButton, const LineSet& lines, int depth) {
    if (hasButton) return item.expanded ? L"[-]" : L"[+]";
    return depth == 0 ? L"   " : lines.leaf;
}

void addRows(RowBuilder& builder, const std::vector<TreeItem>& siblings, int depth) {
    const std::vector<const MemoryTreeItem*> shown = shownItems(siblings, builder.hideEmptyPorts);
    for (std::size_t i = 0; i < shown.size(); ++i) {
        const MemoryTreeItem* item = shown[i];
        const bool last = i + 1 == shown.size();
        std::wstring prefix = builder.through;
        if (depth > 0) prefix += last ? builder.lines.lastBranch : builder.lines.branch;
        // A controller or hub whose ports are all hidden shows as a leaf.
        const bool hasButton =
            item->hasChildren && !(builder.hideEmptyPorts && shownItems(item->children, true).empty() &&
                                   !item->children.empty());
        prefix += buttonText(*item, hasButton, builder.lines, depth);
        prefix += L' ';
        builder.rows.push_back(TreeRow{item->handle, depth, prefix, hasButton});
        if (!item->expanded || item->children.empty()) continue;

        const std::size_t kept = builder.through.size();
        // Children's lines hang below this item's button; a top-level item's
        // button starts one column further left than its children's lines.
        builder.through += depth == 0 ? L" " : (last ? L"   " : builder.lines.through);
        addRows(builder, item->children, depth + 1);
        builder.through.resize(kept);
    }
}

}  // namespace

std::vector<TreeRow> visibleTreeRows(bool unicodeLines, bool hideEmptyPorts) {
    RowBuilder builder{unicodeLines ? unicodeLineSet : asciiLineSet, hideEmptyPorts, {}, {}};
    addRows(builder, memoryTree.topLevel, 0);
    return builder.rows;
}

int treeDepth(const MemoryTreeItem& item) {
    int depth = 0;
    for (const MemoryTreeItem* at = findMemoryTreeItem(item.parent); at != nullptr; at = findMemoryTreeItem(at->parent))
        ++depth;
    return depth;
}

bool isEmptyPort(const MemoryTreeItem& item) {
    if (!item.children.empty()) return false;
    const int depth = treeDepth(item);
    return depth >= 2 && depth % 2 == 0;
}

int treeButtonColumn(const TreeRow& row) { return 3 * row.depth; }

// A hub whose ports could not be read has no children; its port's
// connection information still says what it is.
bool portSaysHub(const MemoryTreeItem& port) {
    return reportOfNode(port.param).find("\r\nDevice is hub\t0x1\r\n") != std::string::npos;
}

NodeKind nodeKind(const MemoryTreeItem& item) {
    const int depth = treeDepth(item);
    if (depth == 0) return NodeKind::computer;
    if (depth == 1) return NodeKind::controller;
    if (depth % 2 == 0) return item.children.empty() ? NodeKind::emptyPort : NodeKind::port;
    const MemoryTreeItem* port = findMemoryTreeItem(item.parent);
    return !item.children.empty() || (port != nullptr && portSaysHub(*port)) ? NodeKind::hub : NodeKind::device;
}

const wchar_t* kindGlyph(NodeKind kind, bool unicodeLines) {
    switch (kind) {
        case NodeKind::computer: return unicodeLines ? L"\u25A0" : L"#";    // ■
        case NodeKind::controller: return unicodeLines ? L"\u25C6" : L"=";  // ◆
        case NodeKind::port: return unicodeLines ? L"\u25C9" : L"o";        // ◉
        case NodeKind::emptyPort: return unicodeLines ? L"\u25CB" : L".";   // ○
        case NodeKind::hub: return unicodeLines ? L"\u25C8" : L"+";         // ◈
        case NodeKind::device: return unicodeLines ? L"\u25CF" : L"*";      // ●
    }
    return L"?";
}

int treeRowIndex(const std::vector<TreeRow>& rows, TreeItem item) {
    for (std::size_t i = 0; i < rows.size(); ++i)
        if (rows[i].item == item) return static_cast<int>(i);
    return -1;
}
