// Scans run off the thread that reads keys, so that a scan the kernel keeps
// waiting (a storm of devices coming and going can hold sysfs reads for
// many seconds) never freezes the program: the screen keeps the last
// complete tree, and the end keys work at once.
//
// While a scan runs, the tree, the reports and everything the scan fills
// are the scan's alone: the key thread touches none of them until it has
// seen the tree made. Then the tree is the screen's, while the scan's thread
// goes on, inside the scan's view of the system, to read every node's
// details and descriptor blocks and to make the checks: those stay its own
// until the key thread has seen the scan end. Meanwhile both threads read
// the node places and reports, which neither changes, and only the key
// thread the tree's items, which its keys fold and select. A message box the scan shows
// (the missing ID list) is handed to the key thread, which shows it while
// the scan waits.
#pragma once

#include "platform/common/MessageLog.h"

enum class ScanKind { first, again };

// Starts the scan on its own thread; only one runs at a time.
void startScan(ScanKind kind);

bool scanRunning();

// Becomes readable when the scan has news for the key thread.
int scanNewsFd();

enum class ScanNews { none, treeMade, ended, messageBox };

// What the scan has to say, after scanNewsFd became readable (or at any
// time: none when nothing is waiting), each news once and in its order:
// treeMade before ended, however close they came. For messageBox, *message
// is the box to show, and the scan waits until messageBoxClosed.
ScanNews takeScanNews(ShownMessage* message);

void messageBoxClosed();

// After ended: the scan's thread is joined, and the details and the
// findings are the screen's too.
void finishScan();
