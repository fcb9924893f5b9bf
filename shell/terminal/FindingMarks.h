// The checks in the tree: the mark after each node with a finding and on
// each closed item that hides one, p and P to go from one to the next, and
// what the status row says of them after a scan.
#pragma once

#include <string>

#include "platform/common/MemoryTree.h"

enum class FindingMark { none, problem, other };

// The mark an item's row shows: its own node's worst finding, or, while it
// is closed, the worst of the nodes it hides. Made once per tree, folding
// and scan, so that a row costs a look-up.
FindingMark findingMarkOf(const MemoryTreeItem& item);

// p (backward: P): the next node with a finding in tree order, round past
// the end; its ancestors open, its details shown from their first row (the
// findings); the status row says which it is of how many.
void showNextFinding(bool backward);

// After a scan: "2 problems, 1 warning: p shows the next"; empty without.
std::wstring findingsStatus();

// The checks of a scan just made, on the scan's thread inside the scan's
// view, the tree already on the screen (ScanThread): the details read before
// it were of another tree.
void checkScanAfterwards();
