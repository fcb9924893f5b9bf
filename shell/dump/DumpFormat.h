// What vorlank-dump prints after its one scan: the in-memory tree, every
// node's report and the message boxes shown, as JSON or as text for people.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/Platform.h"
#include "platform/common/MessageLog.h"

// What a front end adds to each node beside its report (the Linux port's
// kernel details); the dump knows nothing of where it comes from.
using NodeAddition = std::string (*)(std::intptr_t node);

// Which nodes a dump shows (vorlank-dump's filters): every node, or those
// marked by node number: the ones that match and their ancestors.
struct NodeSelection {
    bool everyNode = true;
    std::vector<bool> marked;
    std::vector<bool> matched;  // without the ancestors, for a flat list
    bool shows(std::intptr_t node) const;
    bool matches(std::intptr_t node) const;
};

// The dump format: {"nodes": [...], "selected": N, "messages": [...]}, one
// node and one message a line. Every byte b of a text or report is the
// character U+00b, and the output is plain ASCII: controls, '"', '\' and
// every byte from 0x7F up are escaped. With details, each node also gets
// "details": the JSON object that function gives, after the dump's own fields.
std::string formatDumpJson(NodeAddition details = nullptr, const NodeSelection& shown = {});

// How bytes from 0x80 up reach a terminal.
enum class TerminalBytes {
    asTheyAre,          // a charset that is not UTF-8: only the C1 controls 0x80-0x9F escaped
    windows1252ToUtf8,  // Windows-1252 reports (the simulated machine) on a UTF-8 terminal
    utf8,               // reports already in UTF-8 (a UTF-8 locale's own charset)
};

// The tree drawn with indentation, each node's report below its item with
// the labels of a report lined up. For a terminal, no control byte is
// written as it came: those other than TAB show as \xHH. With details, each
// report is followed by "Details from the kernel" and the lines that
// function gives (report lines, their labels lined up among themselves).
std::string formatDumpText(bool forTerminal, TerminalBytes bytes = TerminalBytes::asTheyAre,
                           NodeAddition details = nullptr, const NodeSelection& shown = {});

// One line a node, indented a level as in the text dump, with what the
// kernel's details and the scan say of it (like lsusb -t, ports included):
//   [1] Bus 1: xHCI Host Controller, Driver=xhci_hcd
//     [2] Port 1-1
//       [3] Device 1-1: ID 0627:0001 QEMU USB Mouse (QEMU), Dev 2, 480M, Driver=usbhid
// Item texts are shown as in the text dump (a terminal's escaping included).
std::string formatDumpTree(bool forTerminal, TerminalBytes bytes, const NodeSelection& shown = {});

// One line a device or hub, in bus and device number order (like lsusb):
//   Bus 001 Device 002: ID 0627:0001 QEMU USB Mouse (QEMU)
// Filtered, only those that match: a list has no tree to keep ancestors for.
std::string formatDumpList(bool forTerminal, TerminalBytes bytes, const NodeSelection& shown = {});

// One item's line and its report as formatDumpText writes them (not for a
// terminal), without the items below it; empty for an item that is not there.
std::string formatItemText(TreeItem item);

// The same with what the front end adds (the details) in place of the report.
std::string formatItemAdditionText(TreeItem item, NodeAddition addition);

// "vorlank-dump: caption: text", the text's line ends as spaces.
std::string formatMessageLine(const ShownMessage& message);
