// The tree as rows of text: the items that are not inside a collapsed
// parent, in display order, each with its lines, expand button and glyph.
//
// The order of the rows is made once per tree, folding and choice of hidden
// ports, and kept; a row's lines are made only for the rows asked for (the
// ones on the screen), so that a key costs what the screen shows, not what
// the tree holds.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "platform/common/MemoryTree.h"

struct TreeRow {
    TreeItem item;
    int depth;            // 0 for a top-level item
    std::wstring prefix;  // lines and button, up to the glyph
    bool hasButton;       // the item shows [+] or [-]
};

// How many rows show (empty ports left out when hideEmptyPorts is set).
std::size_t shownRowCount(bool hideEmptyPorts);

// The item of row `index` (0 for an index past the end).
TreeItem shownRowItem(std::size_t index, bool hideEmptyPorts);

// The row an item shows in, or -1 when it does not show.
int shownRowIndex(TreeItem item, bool hideEmptyPorts);

// Row `index` whole: box drawing characters when unicodeLines is set,
// ASCII otherwise.
TreeRow shownRow(std::size_t index, bool unicodeLines, bool hideEmptyPorts);

// Every row: for tests and small trees.
std::vector<TreeRow> visibleTreeRows(bool unicodeLines, bool hideEmptyPorts = false);

// A port with nothing on it: a port node, as the scan made it, without a child.
bool isEmptyPort(const MemoryTreeItem& item);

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
