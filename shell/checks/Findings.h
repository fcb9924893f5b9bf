// What is wrong here: the findings of the checks over the last scan, each
// belonging to a node, with a one-line finding and a one-line hint; the
// checks that could not be made for want of a fact; and the periodic load of
// every bus and transaction translator.
//
// The checks judge only what the scan's places, the system's details and the
// device's descriptors say (README: What Vorlank checks). They are made once
// per scan, right after it, and kept until the next.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "shell/checks/BusTime.h"
#include "shell/checks/ScanFacts.h"

enum class Severity : std::uint8_t { problem, warning, note };

struct Finding {
    std::int32_t node = 0;
    Severity severity = Severity::note;
    std::string code;  // "slower", "no-driver", ...
    std::string finding;  // one line, ASCII
    std::string hint;  // one line, ASCII: what to do
};

// A check not made: the facts it needs were withheld (write access to usbfs).
struct SkippedCheck {
    std::int32_t node = 0;
    std::string code;  // the check's code
    std::string reason;  // "BOS and Device Qualifier need write access to usbfs (/dev/bus/usb)"
};

// The periodic transfers of one bus, or of the full-speed side of one
// transaction translator, in the busiest of its (micro)frames.
struct PeriodicLoad {
    std::int32_t owner = 0;  // the controller or the high-speed hub
    std::string name;  // "bus 1", "bus 1, port 4", "the transaction translator of 1-4"
    LinkSpeed frame = LinkSpeed::full;
    double share = 0;  // of the (micro)frame
    double limit = 0;  // what USB allows periodic transfers
    std::size_t endpoints = 0;
    std::vector<std::string> devices;  // port paths of the devices with periodic endpoints there
    std::vector<std::string> unread;  // devices whose descriptors could not be read: the share leaves them out
};

struct ScanChecks {
    std::vector<Finding> findings;  // in node order, each node's most severe first
    std::vector<SkippedCheck> skipped;
    std::vector<PeriodicLoad> loads;
    bool systemDetails = false;  // false: only the checks of the scan's own answers were made
    std::vector<std::string> portPaths;  // by node number, of the nodes the results name
};

// Every check over the facts of one scan.
ScanChecks checkScan(const ScanFacts& facts);

// After a scan, while the hosted platform still holds its view: gathers the
// facts and checks them; the results stay until the next call or forgetChecks.
// The details are those read for this scan (forgetDetailsOfNodes first
// where an earlier scan's may be kept).
void checkNodesOfScan();
void forgetChecks();
const ScanChecks& checksOfScan();
// Counts every change of the results, so that views made from them know
// when to make them anew.
std::uint64_t checksGeneration();

// The node's findings (none for a node without).
std::vector<const Finding*> findingsOfNode(std::intptr_t node);
bool nodeHasFinding(std::intptr_t node);
// The most severe finding of the node; note when it has none.
Severity worstSeverityOfNode(std::intptr_t node);

// "2 problems, 1 warning"; empty when there are no findings.
std::string findingsCountText();

const char* severityName(Severity severity);
// The port path of a node ("3-1.4", "usb3"), else the scan's own ("HCD0-1.4").
std::string portPathOfNode(std::intptr_t node);
