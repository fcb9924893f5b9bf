#include "shell/terminal/TerminalScreen.h"

#include <curses.h>

#include <algorithm>

#include "shell/ScanCommands.h"
#include "shell/details/NodeDetails.h"
#include "shell/terminal/ReportRows.h"
#include "shell/terminal/TerminalState.h"
#include "shell/terminal/TreeSearch.h"

namespace {

const wchar_t* const keyHelp = L"Arrows PgUp PgDn Home End: move/fold  Tab: pane  ENTER: refresh  /: find  q: end";

enum ColourPair : short { rootGlyphColour = 1, nodeGlyphColour = 2 };

// An item's text as far as a pane of that many columns can show it.
std::wstring itemText(const MemoryTreeItem& item, int columns) {
    return displayText(item.text, terminalState.encoding, std::max(columns, 0));
}

// A device's speed after its name, from the kernel's details: shown only,
// the item's text stays as the scan wrote it.
std::wstring speedSuffix(const MemoryTreeItem& item) {
    const std::string speed = deviceSpeedOfNode(item.param);
    return speed.empty() ? std::wstring() : L"  " + displayText(speed, ByteEncoding::localeCharset);
}

// Only up to the screen's width counts: a wider row is cut anyway.
int treeRowWidth(const TreeRow& row) {
    const MemoryTreeItem* item = findMemoryTreeItem(row.item);
    const int prefix = displayWidth(row.prefix) + 2;
    return prefix + (item != nullptr ? displayWidth(itemText(*item, COLS)) + displayWidth(speedSuffix(*item)) : 0);
}

int widestTreeRow(const std::vector<TreeRow>& rows) {
    int widest = 0;
    for (const TreeRow& row : rows) widest = std::max(widest, treeRowWidth(row));
    return widest;
}

attr_t glyphAttributes(int image) {
    if (!terminalState.colours) return A_BOLD;
    return COLOR_PAIR(image == 0 ? rootGlyphColour : nodeGlyphColour) | A_BOLD;
}

attr_t selectionAttributes() { return terminalState.reportFocused ? A_BOLD | A_UNDERLINE : A_REVERSE; }

void drawTreeRow(int row, const ScreenLayout& layout, const TreeRow& treeRow) {
    const MemoryTreeItem* item = findMemoryTreeItem(treeRow.item);
    if (item == nullptr) return;
    int column = layout.treeLeft;
    int left = layout.treeWidth;
    auto put = [&](const std::wstring& text, attr_t attributes) {
        const int width = std::min(left, displayWidth(text));
        putText(row, column, width, cutText(text, width, terminalState.unicodeLines), attributes);
        column += width;
        left -= width;
    };
    put(treeRow.prefix, A_NORMAL);
    put(kindGlyph(glyphKind(*item), terminalState.unicodeLines), glyphAttributes(item->image));
    put(L" ", A_NORMAL);
    const bool selected = item->handle == memoryTree.selected;
    put(itemText(*item, left), selected ? selectionAttributes() : A_NORMAL);
    put(speedSuffix(*item), A_DIM);
    putText(row, column, left, std::wstring());
}

void keepSelectionInSight(const std::vector<TreeRow>& rows, int height) {
    const int selected = treeRowIndex(rows, memoryTree.selected);
    int& top = terminalState.treeTop;
    if (selected >= 0 && height > 0) {
        if (selected < top) top = selected;
        if (selected >= top + height) top = selected - height + 1;
    }
    top = std::clamp(top, 0, lastScrollTop(static_cast<int>(rows.size()), height));
}

void drawTree(const ScreenLayout& layout, const std::vector<TreeRow>& rows) {
    if (layout.treeWidth <= 0) return;
    keepSelectionInSight(rows, layout.contentHeight);
    putText(layout.headerRow, layout.treeLeft, layout.treeWidth, L" USB tree",
            terminalState.reportFocused ? A_UNDERLINE : A_REVERSE);
    for (int i = 0; i < layout.contentHeight; ++i) {
        const std::size_t index = static_cast<std::size_t>(terminalState.treeTop + i);
        if (index < rows.size())
            drawTreeRow(layout.contentTop + i, layout, rows[index]);
        else
            putText(layout.contentTop + i, layout.treeLeft, layout.treeWidth, std::wstring());
    }
}

// The node number (the item's lParam) and text, and on the right which
// rows show when the report is longer than the pane.
std::wstring reportHeading(int rowCount, int height, int width) {
    const MemoryTreeItem* item = findMemoryTreeItem(memoryTree.selected);
    if (item == nullptr) return L" No node selected";
    const std::wstring which = terminalState.showDetails ? L" details: " : L": ";
    const std::wstring heading = L" Node " + std::to_wstring(item->param) + which + itemText(*item, width);
    if (rowCount <= height) return cutText(heading, width, terminalState.unicodeLines);
    const int last = std::min(rowCount, terminalState.reportTop + height);
    const std::wstring rows = L" " + std::to_wstring(terminalState.reportTop + 1) + L"-" + std::to_wstring(last) +
                              L"/" + std::to_wstring(rowCount) + L" ";
    return cutText(heading, std::max(0, width - displayWidth(rows)), terminalState.unicodeLines) + rows;
}

// A report row with the places the last search matched in reverse video.
void drawReportRow(int row, int column, int width, const std::wstring& text) {
    putText(row, column, width, text);
    if (terminalState.searchText.empty()) return;
    for (const TextMatch& match : matchesInRow(text, terminalState.searchText)) {
        const int start = displayWidth(text.substr(0, match.start));
        const std::wstring matched = text.substr(match.start, match.length);
        const int shown = std::min(width - start, displayWidth(matched));
        if (shown > 0) putText(row, column + start, shown, matched, A_REVERSE);
    }
}

void drawReport(const ScreenLayout& layout) {
    if (layout.reportWidth <= 0) return;
    const std::vector<std::wstring>& rows = selectedReportRows(layout);
    if (terminalState.reportItem != memoryTree.selected) {
        terminalState.reportItem = memoryTree.selected;
        terminalState.reportTop = 0;
    }
    int& top = terminalState.reportTop;
    top = std::clamp(top, 0, lastScrollTop(static_cast<int>(rows.size()), layout.contentHeight));
    putText(layout.headerRow, layout.reportLeft, layout.reportWidth,
            reportHeading(static_cast<int>(rows.size()), layout.contentHeight, layout.reportWidth),
            terminalState.reportFocused ? A_REVERSE : A_UNDERLINE);
    for (int i = 0; i < layout.contentHeight; ++i) {
        const std::size_t index = static_cast<std::size_t>(top + i);
        drawReportRow(layout.contentTop + i, layout.reportLeft, layout.reportWidth,
                      index < rows.size() ? rows[index] : std::wstring());
    }
}

void drawSeparator(const ScreenLayout& layout) {
    if (layout.separatorColumn < 0) return;
    const std::wstring line = terminalState.unicodeLines ? L"\u2502" : L"|";
    const int first = layout.headerRow >= 0 ? layout.headerRow : layout.contentTop;
    for (int row = first; row < layout.contentTop + layout.contentHeight; ++row)
        putText(row, layout.separatorColumn, 1, line);
}

// The rows of one report at one width, kept until the selection, the width
// or the scan changes: a key that only scrolls costs what the pane shows.
struct KeptReportRows {
    unsigned scanCount = 0;
    std::intptr_t node = -1;
    int width = 0;
    ByteEncoding encoding = ByteEncoding::localeCharset;
    bool details = false;
    std::vector<std::wstring> rows;
};

KeptReportRows keptReportRows;

const char* const noDetails = "No details: they come from the Linux kernel, and a simulated machine has none.";

// The details are in the Linux port's own charset, whatever the reports' is.
std::vector<std::wstring> detailsRows(std::intptr_t node, int width) {
    if (!nodeDetailsAvailable()) return reportRows(noDetails, ByteEncoding::localeCharset, width);
    return reportRows(detailsReportOfNode(node), ByteEncoding::localeCharset, width);
}

// Split where the scan wrote each line, so a device's CR LF stays in its value.
std::vector<std::wstring> nodeReportRows(std::intptr_t node, int width) {
    return reportRows(reportOfNode(node), terminalState.encoding, width, reportLineSpansOfNode(node));
}

}  // namespace

void putText(int row, int column, int width, const std::wstring& text, unsigned attributes) {
    if (row < 0 || width <= 0) return;
    attrset(static_cast<int>(attributes));  // ncurses takes its attr_t bits as an int here
    mvaddwstr(row, column, fittedText(text, width).c_str());
    attrset(A_NORMAL);
}

std::vector<TreeRow> shownTreeRows() {
    return visibleTreeRows(terminalState.unicodeLines, terminalState.hideEmptyPorts);
}

ScreenLayout currentLayout(const std::vector<TreeRow>& rows) {
    return screenLayout(LINES, COLS, widestTreeRow(rows), terminalState.reportFocused);
}

const std::vector<std::wstring>& reportRowsOf(std::intptr_t node, int width) {
    KeptReportRows& kept = keptReportRows;
    const bool details = terminalState.showDetails;
    if (kept.scanCount != terminalState.scanCount || kept.node != node || kept.width != width ||
        kept.encoding != terminalState.encoding || kept.details != details) {
        kept = KeptReportRows{
            terminalState.scanCount, node,    width,
            terminalState.encoding,  details, details ? detailsRows(node, width) : nodeReportRows(node, width)};
    }
    return kept.rows;
}

const std::vector<std::wstring>& selectedReportRows(const ScreenLayout& layout) {
    static const std::vector<std::wstring> none;
    const MemoryTreeItem* item = findMemoryTreeItem(memoryTree.selected);
    if (item == nullptr) return none;
    return reportRowsOf(item->param, layout.reportWidth);
}

void drawScreen(const std::wstring& status) {
    erase();
    const std::vector<TreeRow> rows = terminalState.treeShown ? shownTreeRows() : std::vector<TreeRow>();
    const ScreenLayout layout = currentLayout(rows);
    putText(layout.titleRow, 0, COLS, displayText(windowTitle, ByteEncoding::localeCharset), A_REVERSE | A_BOLD);
    if (terminalState.treeShown) {
        drawTree(layout, rows);
        drawSeparator(layout);
        drawReport(layout);
    }
    const std::wstring& shown = !status.empty() ? status : terminalState.status;
    putText(layout.helpRow, 0, COLS, cutText(shown.empty() ? keyHelp : shown, COLS, terminalState.unicodeLines),
            A_REVERSE);
    refresh();
}
