#include "shell/terminal/HotPlugWatch.h"

#include <optional>

#include "platform/HostedPlatform.h"
#include "platform/common/MemoryTree.h"
#include "shell/terminal/RescanTimer.h"
#include "shell/terminal/TerminalCommands.h"
#include "shell/terminal/TerminalState.h"
#include "shell/terminal/TreeChanges.h"

namespace {

int deviceEvents = -1;
RescanTimer timer;

// A rescan that starts this soon after the last one ended belongs to the
// same plug or unplug: its late events, or a second device of a pair that
// enumerated a moment later.
constexpr std::int64_t burstGapMs = 1500;

// What the last hot-plug rescan said, the view before the one running, and
// the view before the first rescan of its burst.
std::wstring lastChange;
TreeSnapshot before;
TreeSnapshot beforeBurst;
std::optional<std::int64_t> lastScanEndMs;  // none before the watch's first rescan
int reportTopBefore = 0;

}  // namespace

void startHotPlugWatch() {
    deviceEvents = hostedPlatform != nullptr ? hostedPlatform->openDeviceEvents() : -1;
    timer = RescanTimer{};
    lastChange.clear();
    lastScanEndMs.reset();
}

void endHotPlugWatch() {
    if (deviceEvents >= 0) hostedPlatform->closeDeviceEvents(deviceEvents);
    deviceEvents = -1;
}

int hotPlugEventsFd() { return deviceEvents; }

// A plug after a calm moment shows as soon as the kernel has finished the
// device, without the quiet wait; within a burst (a hub's devices one after
// the other, a device that keeps coming and going) the rescans wait for the
// quiet as before, so that a storm never makes one rescan follow another.
bool readHotPlugEvents() {
    if (deviceEvents < 0) return false;
    const DeviceEvents events = hostedPlatform->readDeviceEvents(deviceEvents);
    if (events == DeviceEvents::none) return false;
    const std::int64_t now = monotonicMs();
    const bool calm = !lastScanEndMs || now - *lastScanEndMs > burstGapMs;
    noteUsbEvent(timer, now, events == DeviceEvents::settled && calm);
    return true;
}

std::int64_t msUntilHotPlugRescan() { return msUntilRescan(timer, monotonicMs()); }

void hotPlugRescanStarted() { startRescan(timer); }

void beforeHotPlugScan() {
    before = takeTreeSnapshot();
    if (!lastScanEndMs || monotonicMs() - *lastScanEndMs > burstGapMs) beforeBurst = before;
    reportTopBefore = terminalState.reportTop;
}

void afterHotPlugScan() {
    restoreTreeView(before);
    // The nearest surviving ancestor of a device that went may be a port now empty.
    if (const MemoryTreeItem* selected = findMemoryTreeItem(memoryTree.selected); selected && isHiddenItem(selected->handle))
        selectItem(selected->parent);
    const TreeSnapshot after = takeTreeSnapshot();
    // Late events of one plug, or the second device of two, start a second
    // scan: it must not hide what the first found, so the burst's changes
    // are named together; where they cancel out, this scan's own are.
    const TreeChange burst = describeTreeChanges(beforeBurst, after, terminalState.encoding, terminalState.unicodeLines);
    const TreeChange change =
        burst.changed ? burst : describeTreeChanges(before, after, terminalState.encoding, terminalState.unicodeLines);
    if (change.changed || lastChange.empty()) lastChange = change.text;
    terminalState.status = change.changed ? change.text : lastChange;
    if (before.selected == after.selected) {
        terminalState.reportItem = memoryTree.selected;
        terminalState.reportTop = reportTopBefore;
    }
}

void hotPlugScanEnded() { lastScanEndMs = monotonicMs(); }

const std::wstring& lastHotPlugChange() { return lastChange; }
