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
#include <vector>

#include "platform/common/MemoryTree.h"
#include "platform/common/MessageLog.h"
#include "shell/ScanCommands.h"
#include "shell/details/NodeDetails.h"
#include "shell/terminal/EndingSignals.h"
#include "shell/terminal/FindingMarks.h"
#include "shell/terminal/HotPlugWatch.h"
#include "shell/terminal/KeySequences.h"
#include "shell/terminal/MessageBoxView.h"
#include "shell/terminal/PrivilegeNotice.h"
#include "shell/terminal/RescanTimer.h"
#include "shell/terminal/SaveCommands.h"
#include "shell/terminal/ScanThread.h"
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
    init_pair(3, COLOR_RED, -1);
    terminalState.colours = true;
}

bool startTerminal() {
    // Escape sequences written into a file or a pipe help nobody. Keys may
    // come from anywhere, a script's pipe included.
    if (isatty(STDOUT_FILENO) == 0 || !canPositionCursor(STDOUT_FILENO)) return false;
    // Before the curses library sets its own: its handlers end with status 1.
    restoreTerminalOnEndingSignals(STDOUT_FILENO);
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
    setScreenLeavingBytes(screenLeavingBytes());
    return true;
}

void endTerminal() {
    endwin();
    setScreenLeavingBytes(std::string());
    delscreen(terminalScreen);
    terminalScreen = nullptr;
}

bool isEndKey(int key) { return key == escapeKey || key == 'q' || key == 'Q' || key == controlC; }
bool isEnterKey(int key) { return key == '\r' || key == '\n' || key == KEY_ENTER; }

// An escape sequence the terminal description does not name is read whole:
// its bytes never become keys (an ESC among them would end the program).
int decodedKey(int key) { return key == escapeKey ? keyAfterEscape() : key; }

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
// on the button) or ESC. Ctrl-C ends the whole program even here. The
// screen under it is put back as it was, whatever a running scan is doing.
void showMessageBox(const ShownMessage& message) {
    WINDOW* const under = dupwin(stdscr);
    for (;;) {
        const BoxButton button = drawMessageBox(message);
        const int key = decodedKey(getch());
        if (key == controlC) endAtOnce();
        if (closesBox(key, button)) break;
        if (key == KEY_RESIZE && under != nullptr) overwrite(under, stdscr);
    }
    if (under != nullptr) {
        overwrite(under, stdscr);
        delwin(under);
    }
    touchwin(stdscr);
    refresh();
}

/* --- Scans --- */

enum class ScanPurpose { first, enter, hotPlug };

ScanPurpose runningPurpose = ScanPurpose::first;
bool scanQueued = false;          // one more scan asked for while one ran
bool queuedForHotPlug = false;
bool watchAfterFirstScan = false;
std::int64_t scanStartedMs = 0;
// A key handled between the tree and the checks' end put its own words on
// the status row: they stay, as any key ends what a scan said.
bool keyAfterTree = false;

void startScanFor(ScanPurpose purpose) {
    runningPurpose = purpose;
    if (purpose == ScanPurpose::hotPlug) beforeHotPlugScan();
    if (purpose == ScanPurpose::hotPlug) hotPlugRescanStarted();
    terminalState.scanning = true;
    scanStartedMs = monotonicMs();
    startScan(purpose == ScanPurpose::first ? ScanKind::first : ScanKind::again);
}

// Asked while a scan runs: one more follows it, whatever asked.
void requestScan(ScanPurpose purpose) {
    if (!scanRunning()) {
        startScanFor(purpose);
        return;
    }
    if (purpose == ScanPurpose::hotPlug) hotPlugRescanStarted();
    queuedForHotPlug = scanQueued ? queuedForHotPlug && purpose == ScanPurpose::hotPlug
                                  : purpose == ScanPurpose::hotPlug;
    scanQueued = true;
}

// The tree is the screen's: it shows at once, with what the scan was for,
// and its marks follow when the scan's thread has made the checks.
void scanTreeMade() {
    terminalState.scanning = false;
    terminalState.checking = true;
    keyAfterTree = false;
    ++terminalState.scanCount;
    switch (runningPurpose) {
        case ScanPurpose::first:
            terminalState.treeShown = true;
            // Opened after the first scan: what changed before it is in that scan.
            if (watchAfterFirstScan) startHotPlugWatch();
            break;
        case ScanPurpose::enter:
            terminalState.treeTop = 0;
            terminalState.reportTop = 0;
            terminalState.status.clear();  // what the scan before said is not this one's
            break;
        case ScanPurpose::hotPlug: afterHotPlugScan(); break;
    }
}

void sayWhatChecksFound() {
    const std::wstring findings = findingsStatus();
    switch (runningPurpose) {
        case ScanPurpose::first:
            // Said once, after the first scan: the access note, which says why
            // checks were skipped, or else what the checks found.
            terminalState.status = firstScanNotice(findings);
            break;
        case ScanPurpose::enter: terminalState.status = findings; break;
        case ScanPurpose::hotPlug:
            terminalState.status = findings.empty() ? lastHotPlugChange() : lastHotPlugChange() + L"; " + findings;
            break;
    }
}

// The details and the findings are the screen's too: the marks show, and
// the status row says what the checks found.
void scanEnded() {
    finishScan();
    terminalState.checking = false;
    if (runningPurpose == ScanPurpose::hotPlug) hotPlugScanEnded();
    if (!keyAfterTree) sayWhatChecksFound();
}

// Started from the loop that waits for keys, never from inside a command
// that waited for the checks (waitForChecks): that one reads what the scan
// before made.
void startQueuedScan() {
    if (!scanQueued || scanRunning()) return;
    scanQueued = false;
    startScanFor(queuedForHotPlug ? ScanPurpose::hotPlug : ScanPurpose::enter);
}

// Every news waiting, in its order: a scan's tree and its end may come
// together, and the pipe wakes the loop once for both.
void takeScanNewsNow() {
    ShownMessage message;
    for (;;) {
        switch (takeScanNews(&message)) {
            case ScanNews::messageBox:
                showMessageBox(message);
                messageBoxClosed();
                break;
            case ScanNews::treeMade: scanTreeMade(); break;
            case ScanNews::ended: scanEnded(); break;
            case ScanNews::none: return;
        }
    }
}

std::wstring scanningStatus() {
    return L"Scanning... " + std::to_wstring((monotonicMs() - scanStartedMs) / 1000) + L" s";
}

/* --- Waiting for keys and everything else --- */

// Keys ncurses already holds come first, so poll only ever waits for new bytes.
int heldKey() {
    nodelay(stdscr, TRUE);
    const int key = getch();
    nodelay(stdscr, FALSE);
    return key;
}

// How long the loop may sleep: until a due rescan, or the next second of a
// running scan's count.
int waitLimitMs() {
    std::int64_t limit = -1;
    const std::int64_t rescan = msUntilHotPlugRescan();
    if (rescan >= 0) limit = rescan;
    if (terminalState.scanning) {
        const std::int64_t tick = 1000 - (monotonicMs() - scanStartedMs) % 1000;
        limit = limit < 0 ? tick : std::min(limit, tick);
    }
    return static_cast<int>(limit);
}

// The next key, doing in between whatever else comes: a scan's news, device
// events, a due rescan, the running scan's count. ERR when the terminal is gone.
int nextKey() {
    bool stale = true;  // the screen may not show what the state says
    for (;;) {
        const int held = heldKey();
        if (held != ERR) return held;
        const bool wasScanning = terminalState.scanning;
        startQueuedScan();
        if (msUntilHotPlugRescan() == 0) requestScan(ScanPurpose::hotPlug);
        if (stale || terminalState.scanning != wasScanning)
            drawScreen(terminalState.scanning ? scanningStatus() : std::wstring());
        pollfd sources[] = {{STDIN_FILENO, POLLIN, 0}, {scanNewsFd(), POLLIN, 0}, {hotPlugEventsFd(), POLLIN, 0}};
        const int ready = poll(sources, 3, waitLimitMs());
        stale = true;
        if (ready < 0 && errno == EINTR) continue;  // a resize: ncurses has KEY_RESIZE for the next getch
        if (ready < 0 || (sources[0].revents & (POLLIN | POLLHUP | POLLERR)) != 0) return getch();
        if ((sources[1].revents & POLLIN) != 0) takeScanNewsNow();
        // Events of other subsystems (a mouse's input and hidraw devices, a
        // flood of change events) wake the loop but change nothing shown.
        if ((sources[2].revents & POLLIN) != 0 && !readHotPlugEvents() && ready == 1) stale = false;
    }
}

// A key read while waiting for the checks, with a click's place.
struct KeptKey {
    int key;
    MEVENT mouse;
};

// Every key ncurses holds or the terminal has sent: the end keys end the
// program at once, as while a scan runs; the others are kept for after.
void keepWaitingKeys(std::vector<KeptKey>& kept) {
    for (int key = heldKey(); key != ERR; key = heldKey()) {
        key = decodedKey(key);
        if (isEndKey(key)) endAtOnce();
        KeptKey one{key, MEVENT{}};
        if (key == ignoredKey || (key == KEY_MOUSE && getmouse(&one.mouse) != OK)) continue;
        kept.push_back(one);
    }
}

// ncurses gives back what was pushed back last first: pushed in reverse, the
// keys come again in the order they were typed, a prompt's text included.
void giveBackKeys(const std::vector<KeptKey>& kept) {
    for (auto at = kept.rbegin(); at != kept.rend(); ++at) {
        MEVENT mouse = at->mouse;
        if (at->key == KEY_MOUSE)
            ungetmouse(&mouse);
        else
            ungetch(at->key);
    }
}

/* --- Keys --- */

void selectRow(int index) {
    const int count = static_cast<int>(shownRowCount(terminalState.hideEmptyPorts));
    if (count == 0) return;
    index = std::max(0, std::min(index, count - 1));
    selectItem(shownRowItem(static_cast<std::size_t>(index), terminalState.hideEmptyPorts));
}

int pageHeight() { return std::max(1, currentLayout().contentHeight); }

// Left: collapse an open item, else go to its parent. Right: open a closed
// item, else go to its first child.
void moveLeft(MemoryTreeItem& item) {
    if (item.hasChildren && item.expanded)
        setItemExpanded(item, false);
    else
        selectItem(item.parent);
}

void moveRight(MemoryTreeItem& item) {
    if (!item.hasChildren) return;
    if (!item.expanded)
        setItemExpanded(item, true);
    else if (!item.children.empty())
        selectItem(item.children.front());
}

void treeKey(int key) {
    const int at = shownRowIndex(memoryTree.selected, terminalState.hideEmptyPorts);
    MemoryTreeItem* selected = findMemoryTreeItem(memoryTree.selected);
    switch (key) {
        case KEY_UP: selectRow(at < 0 ? 0 : at - 1); break;
        case KEY_DOWN: selectRow(at + 1); break;
        case KEY_PPAGE: selectRow(at - pageHeight()); break;
        case KEY_NPAGE: selectRow(at + pageHeight()); break;
        case KEY_HOME: selectRow(0); break;
        case KEY_END: selectRow(static_cast<int>(shownRowCount(terminalState.hideEmptyPorts)) - 1); break;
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

// A collapse that hides the selection moves it to the collapsed item, as a
// tree view does.
bool isInside(TreeItem item, TreeItem ancestor) {
    for (const MemoryTreeItem* at = findMemoryTreeItem(item); at != nullptr; at = findMemoryTreeItem(at->parent))
        if (at->parent == ancestor) return true;
    return false;
}

void toggleItem(MemoryTreeItem& item) {
    setItemExpanded(item, !item.expanded);
    if (!item.expanded && isInside(memoryTree.selected, item.handle)) selectItem(item.handle);
}

void clickTree(const ScreenLayout& layout, const MEVENT& event) {
    const int index = terminalState.treeTop + event.y - layout.contentTop;
    if (event.y < layout.contentTop || index >= static_cast<int>(shownRowCount(terminalState.hideEmptyPorts))) return;
    const TreeRow row = shownRow(static_cast<std::size_t>(index), terminalState.unicodeLines, terminalState.hideEmptyPorts);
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
    const ScreenLayout layout = currentLayout();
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

void widenTree(int by) {
    terminalState.treeShare = std::clamp(terminalState.treeShare + by, smallestTreeShare, largestTreeShare);
    terminalState.status = L"Tree pane: " + std::to_wstring(terminalState.treeShare) + L"% of the width (< >)";
}

// Keys that work whichever pane has the focus.
bool commonKey(int key) {
    switch (key) {
        case '/': startSearch(); return true;
        case 'n': searchFrom(false); return true;
        case 'N': searchFrom(true); return true;
        case 'p': showNextFinding(false); return true;
        case 'P': showNextFinding(true); return true;
        case 'e': case 'E': toggleEmptyPorts(); return true;
        case 'd': case 'D': toggleDetails(); return true;
        case 's': saveShownText(); return true;
        case 'S': saveCapture(); return true;
        case '<': widenTree(-treeShareStep); return true;
        case '>': widenTree(treeShareStep); return true;
        case '?': case KEY_F(1): terminalState.showHelp = true; return true;
        default: return false;
    }
}

// While a scan runs only the end keys count, and ENTER asks for one more.
bool keyWhileScanning(int key) {
    if (isEndKey(key) || key == ERR) endAtOnce();
    if (isEnterKey(key)) requestScan(ScanPurpose::enter);
    return true;
}

// Returns false when the key ends the program.
bool handleKey(int key) {
    if (key == ERR) return false;  // the terminal is gone
    if (key == ignoredKey || key == KEY_RESIZE) return true;
    if (terminalState.scanning) return keyWhileScanning(key);
    if (terminalState.showHelp) {  // any key closes the help, and only that
        terminalState.showHelp = false;
        return true;
    }
    if (isEndKey(key)) return false;
    terminalState.status.clear();
    keyAfterTree = true;
    if (commonKey(key)) return true;
    if (isEnterKey(key))
        requestScan(ScanPurpose::enter);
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

// The scan may be anywhere, a read the kernel holds included: nothing waits
// for it, and nothing it owns is freed under it.
[[noreturn]] void endAtOnce() {
    endTerminal();
    std::fflush(nullptr);
    _exit(0);
}

void waitForChecks() {
    if (!terminalState.checking) return;
    std::vector<KeptKey> kept;
    while (terminalState.checking) {
        keepWaitingKeys(kept);  // a resize among them sets the size drawn
        drawScreen();
        pollfd sources[] = {{STDIN_FILENO, POLLIN, 0}, {scanNewsFd(), POLLIN, 0}};
        const int ready = poll(sources, 2, -1);
        if (ready < 0 && errno == EINTR) continue;
        if (ready < 0 || (sources[0].revents & (POLLHUP | POLLERR)) != 0) endAtOnce();  // the terminal is gone
        if ((sources[1].revents & POLLIN) != 0) takeScanNewsNow();
    }
    giveBackKeys(kept);
}

void selectItem(TreeItem item) {
    if (item != 0 && item != memoryTree.selected) platform->treeSelect(item);
}

bool isHiddenItem(TreeItem handle) {
    const MemoryTreeItem* item = findMemoryTreeItem(handle);
    return item == nullptr || (terminalState.hideEmptyPorts && isEmptyPort(*item));
}

int terminalKey() { return decodedKey(nextKey()); }

int runTerminalUi(ByteEncoding encoding, bool watchUsbDevices) {
    terminalState = TerminalState{};
    terminalState.encoding = encoding;
    if (!startTerminal()) {
        std::fprintf(stderr, "vorlank: needs a terminal on standard output, and TERM naming it\n");
        return 1;
    }
    watchAfterFirstScan = watchUsbDevices;
    // The box may come up during the scan (the ID list is looked at there):
    // the screen is started first, and the scan waits for the box.
    requestScan(ScanPurpose::first);
    while (handleKey(terminalKey())) {
    }
    if (scanRunning()) endAtOnce();
    endHotPlugWatch();
    setMessageBoxHandler(nullptr);
    endTerminal();
    return 0;
}
