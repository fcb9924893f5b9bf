// The small commands the terminal UI's parts share.
#pragma once

#include "platform/Platform.h"

inline constexpr int escapeKey = 27;
inline constexpr int controlC = 3;

// Ctrl-C ends the whole program from anywhere, a box or a prompt too, and
// whatever a running scan is waiting for: the terminal is restored first.
[[noreturn]] void endAtOnce();

// Selects item unless it is 0 or selected already.
void selectItem(TreeItem item);

// An item that does not show: gone, or an empty port while those are hidden.
bool isHiddenItem(TreeItem item);

// What reads the details or the findings (p, n, a search, s, S) first waits
// here while the scan's thread still makes them (ScanThread): the screen
// shows the tree meanwhile, the end keys end the program at once, and any
// other key comes after, in its order.
void waitForChecks();
