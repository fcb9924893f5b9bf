// The tree as rows of text: the items that are not inside a collapsed
// parent, in display order, each with its lines, expand button and glyph.
#pragma once

#include <string>
#include <vector>

#include "platform/common/MemoryTree.h"

struct TreeRow {
    TreeItem item;
    int depth;            // 0 for a top-level item
    std::wstring prefix;  // lines and button, up to the glyph
    bool hasButton;       // the item shows [+] or [-]
};

// The rows of memoryTree: box drawing characters when unicodeLines is set,
// ASCII otherwise; without the ports that have no device when
// hideEmptyPorts is set.
std::vector<TreeRow> visibleTreeRows(bool unicodeLines, bool hideEmptyPorts = false);

// A port with nothing on it. Ports are the items two, four, ... levels
// below the top (the computer, its controllers, their ports, a device, a
// hub's ports, ...), so the test needs no item text.
bool isEmptyPort(const MemoryTreeItem& item);

// Depth of an item: 0 for a top-level one.
int treeDepth(const MemoryTreeItem& item);

// First column of a row's button: a click there expands or collapses.
int treeButtonColumn(const TreeRow& row);
inline constexpr int treeButtonWidth = 3;

// The glyph a node shows: its kind as the scan recorded it, a port also
// telling whether anything hangs on it.
enum class GlyphKind { computer, controller, port, emptyPort, hub, device };
GlyphKind glyphKind(const MemoryTreeItem& item);

// Each kind's glyph: Unicode shapes, or one ASCII character.
const wchar_t* kindGlyph(GlyphKind kind, bool unicodeLines);

// Index of item in rows, or -1.
int treeRowIndex(const std::vector<TreeRow>& rows, TreeItem item);
