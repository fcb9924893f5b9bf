#include "shell/terminal/TerminalUi.h"

#include <curses.h>
#include <langinfo.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/common/MemoryTree.h"
#include "platform/common/MessageLog.h"
#include "platform/recording/RecordingPlatform.h"
#include "shell/ScanCommands.h"
#include "shell/details/NodeDetails.h"
#include "shell/terminal/HotPlugWatch.h"
#include "shell/terminal/MessageBoxView.h"
#include "shell/terminal/PrivilegeNotice.h"
#include "shell/terminal/SaveCommands.h"
#include "shell/terminal/SearchCommands.h"
#include "shell/terminal/TerminalCapability.h"
#include "shell/terminal/TerminalCommands.h"
#include "shell/terminal/TerminalScreen.h"
#include "shell/terminal/TerminalState.h"
#include "shell/terminal/TreeRows.h"

namespace {

// ESC alone should end the program soon, not after ncurses' usual second,
// yet the bytes of an arrow key may arrive some milliseconds apart (over ssh,
// a serial line, tmux). The user's ESCDELAY, as ncurses reads it, wins.
constexpr int escapeDelayMs = 100;

SCREEN* terminalScreen = nullptr;

void setEscapeDelay() {
    const char* const chosen = std::getenv("ESCDELAY");
    if (chosen == nullptr || chosen[0] == '\0') set_escdelay(escapeDelayMs);
}

// https://no-color.org: any non-empty value.
bool coloursRefused() {
    const char* const value = std::getenv("NO_COLOR");
    return value != nullptr && value[0] != '\0';
}

void useColours() {
    if (coloursRefused() || !has_colors() || start_color() == ERR || use_default_colors() == ERR) return;
    init_pair(1, COLOR_YELLOW, -1);
    init_pair(2, COLOR_CYAN, -1);
    terminalState.colours = true;
}

bool startTerminal() {
    // Escape sequences written into a file or a pipe help nobody. Keys may
    // come from anywhere, a script's pipe included.
    if (isatty(STDOUT_FILENO) == 0 || !canPositionCursor(STDOUT_FILENO)) return false;
    terminalScreen = newterm(nullptr, stdout, stdin);
    if (terminalScreen == nullptr) return false;
    set_term(terminalScreen);
    setEscapeDelay();
    raw();  // Ctrl-C arrives as a key, so ending always restores the terminal
    noecho();
    nonl();
    keypad(stdscr, TRUE);
    curs_set(0);
    mousemask(BUTTON1_PRESSED | BUTTON1_CLICKED | BUTTON4_PRESSED | BUTTON5_PRESSED, nullptr);
    mouseinterval(0);
    // A terminal without colours is taken for an old or plain one (a serial
    // console, a VT100) that may not draw box characters either.
    terminalState.unicodeLines = std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0 && has_colors();
    useColours();
    return true;
}

void endTerminal() {
    endwin();
    delscreen(terminalScreen);
    terminalScreen = nullptr;
}

// ERR from a blocking read means the terminal is gone.
bool isEndKey(int key) { return key == escapeKey || key == 'q' || key == 'Q' || key == controlC || key == ERR; }
bool isEnterKey(int key) { return key == '\r' || key == '\n' || key == KEY_ENTER; }

bool isClickOn(const BoxButton& button) {
    MEVENT event{};
    return getmouse(&event) == OK && (event.bstate & (BUTTON1_PRESSED | BUTTON1_CLICKED)) != 0 &&
           isOnButton(button, event.y, event.x);
}

bool closesBox(int key, const BoxButton& button) {
    if (key == KEY_MOUSE) return isClickOn(button);
    return isEnterKey(key) || key == escapeKey || key == ' ' || key == 'o' || key == 'O' || key == 'q' ||
           key == 'Q' || key == ERR;
}

// The box waits, as MessageBoxA does, until OK (ENTER, space, o, q, a click
// on the button) or ESC. Ctrl-C ends the whole program even here.
void showMessageBox(const ShownMessage& message) {
    for (;;) {
        const BoxButton button = drawMessageBox(message);
        const int key = getch();
        if (key == controlC) endAtOnce();
        if (closesBox(key, button)) break;
        if (key == KEY_RESIZE) drawScreen();
    }
    drawScreen();
}

void selectRow(const std::vector<TreeRow>& rows, int index) {
    if (rows.empty()) return;
    index = std::max(0, std::min(index, static_cast<int>(rows.size()) - 1));
    selectItem(rows[static_cast<std::size_t>(index)].item);
}

int pageHeight() { return std::max(1, currentLayout(shownTreeRows()).contentHeight); }

// Left: collapse an open item, else go to its parent. Right: open a closed
// item, else go to its first child.
void moveLeft(MemoryTreeItem& item) {
    if (item.hasChildren && item.expanded)
        item.expanded = false;
    else
        selectItem(item.parent);
}

void moveRight(MemoryTreeItem& item) {
    if (!item.hasChildren) return;
    if (!item.expanded)
        item.expanded = true;
    else if (!item.children.empty())
        selectItem(item.children.front());
}

void treeKey(int key) {
    const std::vector<TreeRow> rows = shownTreeRows();
    const int at = treeRowIndex(rows, memoryTree.selected);
    MemoryTreeItem* selected = findMemoryTreeItem(memoryTree.selected);
    switch (key) {
        case KEY_UP: selectRow(rows, at < 0 ? 0 : at - 1); break;
        case KEY_DOWN: selectRow(rows, at + 1); break;
        case KEY_PPAGE: selectRow(rows, at - pageHeight()); break;
        case KEY_NPAGE: selectRow(rows, at + pageHeight()); break;
        case KEY_HOME: selectRow(rows, 0); break;
        case KEY_END: selectRow(rows, static_cast<int>(rows.size()) - 1); break;
        case KEY_LEFT: if (selected != nullptr) moveLeft(*selected); break;
        case KEY_RIGHT: if (selected != nullptr) moveRight(*selected); break;
        default: break;
    }
}

void scrollReport(int by) { terminalState.reportTop = std::max(0, terminalState.reportTop + by); }

void reportKey(int key) {
    switch (key) {
        case KEY_UP: scrollReport(-1); break;
        case KEY_DOWN: scrollReport(1); break;
        case KEY_PPAGE: scrollReport(-pageHeight()); break;
        case KEY_NPAGE: scrollReport(pageHeight()); break;
        case KEY_HOME: terminalState.reportTop = 0; break;
        // drawScreen pulls it back to the last full page.
        case KEY_END: terminalState.reportTop = 1 << 30; break;
        default: break;
    }
}

void refreshTree() {
    scanAgain();
    terminalState.treeTop = 0;
    terminalState.reportTop = 0;
}

// A collapse that hides the selection moves it to the collapsed item, as a
// tree view does.
bool isInside(TreeItem item, TreeItem ancestor) {
    for (const MemoryTreeItem* at = findMemoryTreeItem(item); at != nullptr; at = findMemoryTreeItem(at->parent))
        if (at->parent == ancestor) return true;
    return false;
}

void toggleItem(MemoryTreeItem& item) {
    item.expanded = !item.expanded;
    if (!item.expanded && isInside(memoryTree.selected, item.handle)) selectItem(item.handle);
}

void clickTree(const ScreenLayout& layout, const MEVENT& event) {
    const std::vector<TreeRow> rows = shownTreeRows();
    const int index = terminalState.treeTop + event.y - layout.contentTop;
    if (event.y < layout.contentTop || index >= static_cast<int>(rows.size())) return;
    const TreeRow& row = rows[static_cast<std::size_t>(index)];
    const int column = event.x - layout.treeLeft - treeButtonColumn(row);
    MemoryTreeItem* item = findMemoryTreeItem(row.item);
    if (row.hasButton && column >= 0 && column < treeButtonWidth && item != nullptr)
        toggleItem(*item);
    else
        selectItem(row.item);
}

void mouseKey() {
    MEVENT event{};
    if (getmouse(&event) != OK) return;
    const ScreenLayout layout = currentLayout(shownTreeRows());
    const bool inTree = layout.treeWidth > 0 && event.x >= layout.treeLeft && event.x < layout.treeLeft + layout.treeWidth;
    const bool inReport = layout.reportWidth > 0 && event.x >= layout.reportLeft;
    if (!inTree && !inReport) return;
    terminalState.reportFocused = !inTree;
    if (event.bstate & (BUTTON4_PRESSED | BUTTON5_PRESSED)) {
        const int key = (event.bstate & BUTTON4_PRESSED) ? KEY_UP : KEY_DOWN;
        inTree ? treeKey(key) : reportKey(key);
    } else if (inTree) {
        clickTree(layout, event);
    }
}

void toggleDetails() {
    terminalState.showDetails = !terminalState.showDetails;
    terminalState.reportTop = 0;
    terminalState.status = terminalState.showDetails ? L"Details from the kernel (d: the report)"
                                                     : L"Report (d: details from the kernel)";
}

void toggleEmptyPorts() {
    terminalState.hideEmptyPorts = !terminalState.hideEmptyPorts;
    const MemoryTreeItem* selected = findMemoryTreeItem(memoryTree.selected);
    if (selected != nullptr && isHiddenItem(selected->handle)) selectItem(selected->parent);
    terminalState.status = terminalState.hideEmptyPorts ? L"Empty ports hidden (e: show them)"
                                                        : L"Empty ports shown (e: hide them)";
}

// Keys that work whichever pane has the focus.
bool commonKey(int key) {
    switch (key) {
        case '/': startSearch(); return true;
        case 'n': searchFrom(false); return true;
        case 'N': searchFrom(true); return true;
        case 'e': case 'E': toggleEmptyPorts(); return true;
        case 'd': case 'D': toggleDetails(); return true;
        case 's': saveSelectedReport(); return true;
        case 'S': saveCapture(); return true;
        default: return false;
    }
}

// Returns false when the key ends the program.
bool handleKey(int key) {
    if (isEndKey(key)) return false;
    if (commonKey(key)) return true;
    if (isEnterKey(key))
        refreshTree();
    else if (key == '\t' || key == KEY_BTAB)
        terminalState.reportFocused = !terminalState.reportFocused;
    else if (key == KEY_MOUSE)
        mouseKey();
    else if (terminalState.reportFocused)
        reportKey(key);
    else
        treeKey(key);
    return true;
}

}  // namespace

[[noreturn]] void endAtOnce() {
    endTerminal();
    std::exit(0);
}

void selectItem(TreeItem item) {
    if (item != 0 && item != memoryTree.selected) platform->treeSelect(item);
}

bool isHiddenItem(TreeItem handle) {
    const MemoryTreeItem* item = findMemoryTreeItem(handle);
    return item == nullptr || (terminalState.hideEmptyPorts && isEmptyPort(*item));
}

void scanAgain() {
    drawScreen(L"Scanning...");
    startRecordedScan();  // S saves this scan alone
    // The system's details are read right after each scan, as the tree stands then.
    runRefresh(readDetailsOfNodes);
    ++terminalState.scanCount;
}

int runTerminalUi(ByteEncoding encoding, bool watchUsbDevices) {
    terminalState = TerminalState{};
    terminalState.encoding = encoding;
    if (!startTerminal()) {
        std::fprintf(stderr, "vorlank: needs a terminal on standard output, and TERM naming it\n");
        return 1;
    }
    // The box may come up during the scan (the ID list is looked at there),
    // so the screen is started first and the scan waits for the box.
    setMessageBoxHandler(showMessageBox);
    drawScreen();
    runFirstScan(readDetailsOfNodes);
    terminalState.status = firstScanNotice();  // said once, after the first scan
    terminalState.treeShown = true;
    // Opened after the first scan: what changed before it is in that scan.
    if (watchUsbDevices) startHotPlugWatch();
    int key = 0;
    do {
        drawScreen();
        key = nextKey();
        if (key != KEY_RESIZE && key != rescannedKey) terminalState.status.clear();
    } while (key == rescannedKey || handleKey(key));
    endHotPlugWatch();
    setMessageBoxHandler(nullptr);
    endTerminal();
    return 0;
}
