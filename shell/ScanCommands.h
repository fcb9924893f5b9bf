// The window's commands, shared by every front end: the first scan at
// start, the refresh, and the report shown for a selected item.
#pragma once

#include <cstdint>
#include <string>

#include "platform/NodePlace.h"

// Start-up: the node table created, the first scan run, the root selected.
void runFirstScan();

// ENTER: every item deleted, every report emptied, the scan state reset,
// a new scan run, the root selected.
void runRefresh();

// The report of the node an item's lParam names; empty for a number that
// names no node.
const std::string& reportOfNode(std::intptr_t node);

// The kind and place the scan recorded for the node an item's lParam names;
// kind none for a number that names no node.
const NodePlace& placeOfNode(std::intptr_t node);
