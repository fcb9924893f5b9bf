#include "shell/terminal/TerminalScreen.h"

#include <curses.h>

#include <algorithm>

#include "shell/ScanCommands.h"
#include "shell/checks/ChecksText.h"
#include "shell/details/NodeDetails.h"
#include "shell/terminal/FindingMarks.h"
#include "shell/terminal/HelpView.h"
#include "shell/terminal/ReportRows.h"
#include "shell/terminal/TerminalState.h"
#include "shell/terminal/TreeSearch.h"

namespace {

// Fits 80 columns; ? lists every key, Tab among them.
const wchar_t* const keyHelp = L"Arrows: move  ENTER: refresh  /: find  p: problems  d: details  ?: help  q: end";

enum ColourPair : short { rootGlyphColour = 1, nodeGlyphColour = 2, problemColour = 3 };

// An item's text as far as a pane of that many columns can show it.
std::wstring itemText(const MemoryTreeItem& item, int columns) {
    return displayText(item.text, terminalState.encoding, std::max(columns, 0));
}

// What the system says after a node's name, shown only (the item's text
// stays as the scan wrote it): a device's speed, a controller's bus and USB
// version, so that the buses of one controller are told apart.
std::wstring nodeSuffix(const MemoryTreeItem& item) {
    std::string suffix;
    if (placeOfNode(item.param).kind == NodeKind::controller) {
        const std::string bus = detailTextOfNode(item.param, "bus");
        const std::string version = detailTextOfNode(item.param, "usb_version");
        if (!bus.empty()) suffix = "bus " + bus + (version.empty() ? "" : ", USB " + version);
    } else {
        suffix = deviceSpeedOfNode(item.param);
    }
    return suffix.empty() ? std::wstring() : L"  " + displayText(suffix, ByteEncoding::localeCharset);
}

attr_t glyphAttributes(int image) {
    if (!terminalState.colours) return A_BOLD;
    return COLOR_PAIR(image == 0 ? rootGlyphColour : nodeGlyphColour) | A_BOLD;
}

// A problem's mark red, any other finding's yellow, where colours may be used.
attr_t markAttributes(FindingMark mark) {
    if (!terminalState.colours) return A_BOLD;
    return COLOR_PAIR(mark == FindingMark::problem ? problemColour : rootGlyphColour) | A_BOLD;
}

attr_t selectionAttributes() { return terminalState.reportFocused ? A_BOLD | A_UNDERLINE : A_REVERSE; }

// The name is what gets cut when a row is too narrow, never the suffix: a
// deep device still shows its speed.
void drawTreeRow(int row, const ScreenLayout& layout, const TreeRow& treeRow) {
    const MemoryTreeItem* item = findMemoryTreeItem(treeRow.item);
    if (item == nullptr) return;
    int column = layout.treeLeft;
    int left = layout.treeWidth;
    auto put = [&](const std::wstring& text, attr_t attributes, int columns) {
        const int width = std::max(0, std::min({left, columns, displayWidth(text)}));
        putText(row, column, width, cutText(text, width, terminalState.unicodeLines), attributes);
        column += width;
        left -= width;
    };
    put(treeRow.prefix, A_NORMAL, left);
    put(kindGlyph(glyphKind(*item), terminalState.unicodeLines), glyphAttributes(item->image), left);
    put(L" ", A_NORMAL, left);
    // Both come from the details, which the scan's thread may still be reading.
    const std::wstring suffix = terminalState.checking ? std::wstring() : nodeSuffix(*item);
    const FindingMark mark = terminalState.checking ? FindingMark::none : findingMarkOf(*item);
    const std::wstring markText = mark == FindingMark::none ? std::wstring() : L" !";
    const bool selected = item->handle == memoryTree.selected;
    put(itemText(*item, left), selected ? selectionAttributes() : A_NORMAL,
        left - displayWidth(suffix) - displayWidth(markText));
    put(markText, markAttributes(mark), left);
    put(suffix, A_DIM, left);
    putText(row, column, left, std::wstring());
}

void keepSelectionInSight(int height) {
    const int selected = shownRowIndex(memoryTree.selected, terminalState.hideEmptyPorts);
    int& top = terminalState.treeTop;
    if (selected >= 0 && height > 0) {
        if (selected < top) top = selected;
        if (selected >= top + height) top = selected - height + 1;
    }
    top = std::clamp(top, 0, lastScrollTop(static_cast<int>(shownRowCount(terminalState.hideEmptyPorts)), height));
}

void drawTree(const ScreenLayout& layout) {
    if (layout.treeWidth <= 0) return;
    keepSelectionInSight(layout.contentHeight);
    putText(layout.headerRow, layout.treeLeft, layout.treeWidth, L" USB tree",
            terminalState.reportFocused ? A_UNDERLINE : A_REVERSE);
    const std::size_t count = shownRowCount(terminalState.hideEmptyPorts);
    for (int i = 0; i < layout.contentHeight; ++i) {
        const std::size_t index = static_cast<std::size_t>(terminalState.treeTop + i);
        if (index < count)
            drawTreeRow(layout.contentTop + i, layout,
                        shownRow(index, terminalState.unicodeLines, terminalState.hideEmptyPorts));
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
    bool beingRead = false;  // the details' rows say they are being read
    std::intptr_t node = -1;
    int width = 0;
    ByteEncoding encoding = ByteEncoding::localeCharset;
    bool details = false;
    std::vector<std::wstring> rows;
};

KeptReportRows keptReportRows;

const char* const noDetails = "No details: they come from the Linux kernel, and a simulated machine has none.";

const char* const detailsBeingRead = "Reading the details and making the checks...";

// The details are in the Linux port's own charset, whatever the reports' is;
// the node's findings and hints come first.
std::vector<std::wstring> detailsRows(std::intptr_t node, int width) {
    if (terminalState.checking) return reportRows(detailsBeingRead, ByteEncoding::localeCharset, width);
    if (!nodeDetailsAvailable())
        return reportRows(checksReportOfNode(node) + noDetails, ByteEncoding::localeCharset, width);
    return reportRows(checksAndDetailsReportOfNode(node), ByteEncoding::localeCharset, width);
}

void drawStatusRow(int row, const std::wstring& status) {
    const std::wstring& shown = !status.empty() ? status : terminalState.status;
    putText(row, 0, COLS, cutText(shown.empty() ? keyHelp : shown, COLS, terminalState.unicodeLines), A_REVERSE);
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

ScreenLayout currentLayout() { return screenLayout(LINES, COLS, terminalState.treeShare, terminalState.reportFocused); }

const std::vector<std::wstring>& reportRowsOf(std::intptr_t node, int width) {
    KeptReportRows& kept = keptReportRows;
    const bool details = terminalState.showDetails;
    // The report is whole once the tree is made, the details only once checked.
    const bool beingRead = details && terminalState.checking;
    if (kept.scanCount != terminalState.scanCount || kept.beingRead != beingRead || kept.node != node ||
        kept.width != width || kept.encoding != terminalState.encoding || kept.details != details) {
        kept = KeptReportRows{terminalState.scanCount, beingRead, node, width, terminalState.encoding, details, {}};
        kept.rows = details ? detailsRows(node, width) : nodeReportRows(node, width);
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
    // While a scan runs, the tree and reports are the scan's: the screen
    // keeps what it showed, and only the status row changes.
    if (terminalState.scanning && terminalState.treeShown) {
        drawStatusRow(LINES - 1, status);
        refresh();
        return;
    }
    erase();
    const ScreenLayout layout = currentLayout();
    putText(layout.titleRow, 0, COLS, displayText(windowTitle, ByteEncoding::localeCharset), A_REVERSE | A_BOLD);
    if (terminalState.treeShown && !terminalState.scanning) {
        drawTree(layout);
        drawSeparator(layout);
        drawReport(layout);
    }
    if (terminalState.showHelp) drawHelp();
    drawStatusRow(layout.helpRow, status);
    refresh();
}
