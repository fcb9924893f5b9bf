// Scanning again by itself when a USB device is added or removed: the
// hosted platform's device events, the wait for a burst of them to end,
// and what such a rescan keeps and says.
#pragma once

#include <cstdint>
#include <string>

// Starts watching the hosted platform's device events (nothing where it has
// none or cannot open them); endHotPlugWatch stops it.
void startHotPlugWatch();
void endHotPlugWatch();

// The descriptor to poll for events, or -1 when nothing is watched.
int hotPlugEventsFd();

// Reads the waiting events; a USB device coming or going makes a rescan
// due, and true is returned.
bool readHotPlugEvents();

// Milliseconds until a due rescan should start (0: now), or -1 when none is due.
std::int64_t msUntilHotPlugRescan();

// The rescan starts: later events wait for the next one.
void hotPlugRescanStarted();

// Around a hot-plug rescan: the view before it (selection, closed items,
// report scroll) kept by place, and once its tree is made the change said
// on the status row. A rescan that finds nothing new keeps what the one
// before it said.
void beforeHotPlugScan();
void afterHotPlugScan();

// Its checks made: the rescan ends here.
void hotPlugScanEnded();

// What the last hot-plug rescan said changed ("added: ..."), for the status
// row to say again with what the checks found.
const std::wstring& lastHotPlugChange();
