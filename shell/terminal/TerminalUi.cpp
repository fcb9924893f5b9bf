#include "shell/terminal/TerminalUi.h"

#include <curses.h>
#include <langinfo.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <cwctype>

#include "platform/common/MemoryTree.h"
#include "platform/common/MessageLog.h"
#include "platform/linux/UsbDeviceEvents.h"
#include "shell/ScanCommands.h"
#include "shell/terminal/MessageBoxView.h"
#include "shell/terminal/PrivilegeNotice.h"
#include "shell/terminal/TerminalCapability.h"
#include "shell/terminal/TerminalScreen.h"
#include "shell/terminal/TerminalState.h"
#include "shell/terminal/TreeChanges.h"
#include "shell/terminal/TreeRows.h"
#include "shell/terminal/TreeSearch.h"

namespace {

constexpr int escapeKey = 27;
// Not a key: the tree was scanned again after a hot-plug, and is redrawn.
constexpr int rescannedKey = KEY_MAX + 1;
constexpr int controlC = 3;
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

// Ctrl-C ends the whole program from anywhere, a box or a prompt too.
[[noreturn]] void endAtOnce() {
    endTerminal();
    std::exit(0);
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

void selectItem(TreeItem item) {
    if (item != 0 && item != memoryTree.selected) platform->treeSelect(item);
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

void scanAgain() {
    drawScreen(L"Scanning...");
    runRefresh();
    ++terminalState.scanCount;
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

// The prompt on the status row; true with the text after ENTER, false
// after ESC (which closes the prompt only).
bool readSearchText(std::wstring* text) {
    text->clear();
    for (;;) {
        drawScreen(L"/" + *text);
        curs_set(1);
        move(LINES - 1, std::min(COLS - 1, 1 + displayWidth(*text)));
        refresh();
        wint_t key = 0;
        const int kind = get_wch(&key);
        curs_set(0);
        if (kind == ERR) return false;
        if (kind == KEY_CODE_YES) {
            if (key == KEY_ENTER) return !text->empty();
            if (key == KEY_BACKSPACE && !text->empty()) text->pop_back();
            continue;
        }
        if (key == controlC) endAtOnce();
        if (key == escapeKey) return false;
        if (key == '\r' || key == '\n') return !text->empty();
        if ((key == 127 || key == 8) && !text->empty()) text->pop_back();
        // Only what shows as itself: no controls, nothing of width 0.
        if (key >= 0x20 && key != 127 && iswprint(key) && wcwidth(static_cast<wchar_t>(key)) > 0)
            text->push_back(static_cast<wchar_t>(key));
    }
}

bool isHiddenItem(TreeItem handle) {
    const MemoryTreeItem* item = findMemoryTreeItem(handle);
    return item == nullptr || (terminalState.hideEmptyPorts && isEmptyPort(*item));
}

// Opens every ancestor, selects the item and scrolls its report to the
// first row that shows the match.
void showFoundItem(TreeItem handle) {
    for (MemoryTreeItem* at = findMemoryTreeItem(findMemoryTreeItem(handle)->parent); at != nullptr;
         at = findMemoryTreeItem(at->parent))
        at->expanded = true;
    selectItem(handle);
    const MemoryTreeItem* item = findMemoryTreeItem(handle);
    const ScreenLayout layout = currentLayout(shownTreeRows());
    const std::vector<std::wstring>& rows = reportRowsOf(item->param, layout.reportWidth);
    terminalState.reportItem = handle;
    terminalState.reportTop = 0;
    for (std::size_t i = 0; i < rows.size(); ++i)
        if (!matchesInRow(rows[i], terminalState.searchText).empty()) {
            terminalState.reportTop = static_cast<int>(i);
            break;
        }
}

void searchFrom(bool backward) {
    const std::wstring& text = terminalState.searchText;
    if (text.empty()) {
        terminalState.status = L"No search yet: / starts one";
        return;
    }
    const TreeItem found = findMatchingItem(memoryTree.selected, backward, text, terminalState.encoding, isHiddenItem);
    if (found == 0) {
        terminalState.status = L"Not found: " + text;
        return;
    }
    showFoundItem(found);
    terminalState.status = L"Found: " + text + L"  (n: next, N: previous)";
}

void startSearch() {
    std::wstring text;
    if (!readSearchText(&text)) return;
    terminalState.searchText = text;
    searchFrom(false);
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
        default: return false;
    }
}

// A device came or went: the same tree as ENTER gives, but the view kept
// and the change said.
void rescanAfterHotPlug() {
    const TreeSnapshot before = takeTreeSnapshot();
    const int reportTop = terminalState.reportTop;
    scanAgain();
    restoreTreeView(before);
    // The nearest surviving ancestor of a device that went may be a port now empty.
    if (const MemoryTreeItem* selected = findMemoryTreeItem(memoryTree.selected); selected && isHiddenItem(selected->handle))
        selectItem(selected->parent);
    const TreeSnapshot after = takeTreeSnapshot();
    terminalState.status = describeTreeChanges(before, after, terminalState.encoding);
    if (before.selected == after.selected) {
        terminalState.reportItem = memoryTree.selected;
        terminalState.reportTop = reportTop;
    }
}

// Events come in bursts (a hub and its devices, one message per interface):
// one rescan once they have been quiet this long.
constexpr int hotPlugQuietMs = 300;

int usbEventSocket = -1;

// The next key, rescanning in between whenever USB devices came or went.
// Keys ncurses already holds come first, so poll only ever waits for new bytes.
int nextKey() {
    if (usbEventSocket < 0) return getch();
    bool rescanDue = false;
    for (;;) {
        nodelay(stdscr, TRUE);
        const int held = getch();
        nodelay(stdscr, FALSE);
        if (held != ERR) return held;
        pollfd sources[] = {{STDIN_FILENO, POLLIN, 0}, {usbEventSocket, POLLIN, 0}};
        const int ready = poll(sources, 2, rescanDue ? hotPlugQuietMs : -1);
        if (ready < 0 && errno == EINTR) continue;  // a resize: ncurses has KEY_RESIZE for the next getch
        if (ready < 0 || (sources[0].revents & (POLLIN | POLLHUP | POLLERR)) != 0) return getch();
        if ((sources[1].revents & POLLIN) != 0) {
            if (readUsbDeviceEvents(usbEventSocket)) rescanDue = true;
            continue;
        }
        if (ready == 0 && rescanDue) {
            rescanAfterHotPlug();
            return rescannedKey;
        }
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
    startPrivilegeWatch();
    runFirstScan();
    terminalState.status = privilegeNotice();  // said once, after the first scan
    terminalState.treeShown = true;
    // Opened after the first scan: what changed before it is in that scan.
    if (watchUsbDevices) usbEventSocket = openUsbDeviceEvents();
    int key = 0;
    do {
        drawScreen();
        key = nextKey();
        if (key != KEY_RESIZE && key != rescannedKey) terminalState.status.clear();
    } while (key == rescannedKey || handleKey(key));
    if (usbEventSocket >= 0) close(usbEventSocket);
    usbEventSocket = -1;
    setMessageBoxHandler(nullptr);
    endTerminal();
    return 0;
}
