#include "shell/terminal/HotPlugWatch.h"

#include "platform/HostedPlatform.h"
#include "platform/common/MemoryTree.h"
#include "shell/terminal/RescanTimer.h"
#include "shell/terminal/TerminalCommands.h"
#include "shell/terminal/TerminalState.h"
#include "shell/terminal/TreeChanges.h"

namespace {

int deviceEvents = -1;
RescanTimer timer;

// What the last hot-plug rescan said, and the view before the one running.
std::wstring lastChange;
TreeSnapshot before;
int reportTopBefore = 0;

}  // namespace

void startHotPlugWatch() {
    deviceEvents = hostedPlatform != nullptr ? hostedPlatform->openDeviceEvents() : -1;
    timer = RescanTimer{};
    lastChange.clear();
}

void endHotPlugWatch() {
    if (deviceEvents >= 0) hostedPlatform->closeDeviceEvents(deviceEvents);
    deviceEvents = -1;
}

int hotPlugEventsFd() { return deviceEvents; }

void readHotPlugEvents() {
    if (deviceEvents >= 0 && hostedPlatform->readDeviceEvents(deviceEvents)) noteUsbEvent(timer, monotonicMs());
}

std::int64_t msUntilHotPlugRescan() { return msUntilRescan(timer, monotonicMs()); }

void hotPlugRescanStarted() { startRescan(timer); }

void beforeHotPlugScan() {
    before = takeTreeSnapshot();
    reportTopBefore = terminalState.reportTop;
}

void afterHotPlugScan() {
    restoreTreeView(before);
    // The nearest surviving ancestor of a device that went may be a port now empty.
    if (const MemoryTreeItem* selected = findMemoryTreeItem(memoryTree.selected); selected && isHiddenItem(selected->handle))
        selectItem(selected->parent);
    const TreeSnapshot after = takeTreeSnapshot();
    const TreeChange change = describeTreeChanges(before, after, terminalState.encoding, terminalState.unicodeLines);
    // Late events of one plug start a second scan: it must not hide what the first found.
    if (change.changed || lastChange.empty()) lastChange = change.text;
    terminalState.status = change.changed ? change.text : lastChange;
    if (before.selected == after.selected) {
        terminalState.reportItem = memoryTree.selected;
        terminalState.reportTop = reportTopBefore;
    }
}
