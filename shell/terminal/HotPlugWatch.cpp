#include "shell/terminal/HotPlugWatch.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>

#include "platform/HostedPlatform.h"
#include "platform/common/MemoryTree.h"
#include "shell/terminal/TerminalCommands.h"
#include "shell/terminal/TerminalState.h"
#include "shell/terminal/TreeChanges.h"

namespace {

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

int deviceEvents = -1;
// Kept across keys: a key pressed during the quiet wait must not lose the rescan.
bool rescanDue = false;

}  // namespace

void startHotPlugWatch() {
    deviceEvents = hostedPlatform != nullptr ? hostedPlatform->openDeviceEvents() : -1;
    rescanDue = false;
}

void endHotPlugWatch() {
    if (deviceEvents >= 0) hostedPlatform->closeDeviceEvents(deviceEvents);
    deviceEvents = -1;
}

// The next key, rescanning in between whenever USB devices came or went.
// Keys ncurses already holds come first, so poll only ever waits for new bytes.
int nextKey() {
    if (deviceEvents < 0) return getch();
    for (;;) {
        nodelay(stdscr, TRUE);
        const int held = getch();
        nodelay(stdscr, FALSE);
        if (held != ERR) return held;
        pollfd sources[] = {{STDIN_FILENO, POLLIN, 0}, {deviceEvents, POLLIN, 0}};
        const int ready = poll(sources, 2, rescanDue ? hotPlugQuietMs : -1);
        if (ready < 0 && errno == EINTR) continue;  // a resize: ncurses has KEY_RESIZE for the next getch
        if (ready < 0 || (sources[0].revents & (POLLIN | POLLHUP | POLLERR)) != 0) return getch();
        if ((sources[1].revents & POLLIN) != 0) {
            if (hostedPlatform->readDeviceEvents(deviceEvents)) rescanDue = true;
            continue;
        }
        if (ready == 0 && rescanDue) {
            rescanDue = false;
            rescanAfterHotPlug();
            return rescannedKey;
        }
    }
}
