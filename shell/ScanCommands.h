// The window's commands, shared by every front end: the first scan at
// start, the refresh, the report shown for a selected item, and the reset
// of a run.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "model/ReportLines.h"
#include "platform/NodePlace.h"

// What a front end reads of the tree right after a scan, while the hosted
// platform still holds the scan's view of the system (its details).
using AfterScan = void (*)();

// Start-up: the node table created, the first scan run, the root selected.
void runFirstScan(AfterScan afterScan = nullptr);

// ENTER: every item deleted, every report emptied, the scan state reset,
// a new scan run, the root selected.
void runRefresh(AfterScan afterScan = nullptr);

// What a scan leaves behind, set back as ENTER does before its scan: the
// tree's items, the reports and places, the current node and the port scan's
// items.
void forgetScan();

// Everything an earlier run left: the scan's results, the message boxes
// shown, the ID list's load; for a replay, the tests and the fuzz targets.
// How the front end shows a message box stays its own.
void forgetRun();

// After a scan: the file whose vendor and product names the reports show
// ("Usb-id.txt", "/usr/share/misc/usb.ids", "the machine file"); empty
// when no list was read (the box has said so).
std::string usbIdListInUse();

// The report of the node an item's lParam names; empty for a number that
// names no node.
const std::string& reportOfNode(std::intptr_t node);

// Where each line of that report lies (its label and value apart from the
// report's own TAB and line end); empty for a number that names no node.
const std::vector<ReportLineSpan>& reportLineSpansOfNode(std::intptr_t node);

// The kind and place the scan recorded for the node an item's lParam names;
// kind none for a number that names no node.
const NodePlace& placeOfNode(std::intptr_t node);
