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
