// The kernel's details of every node of the last scan, for the Linux front
// ends: a section of their own beside the reports, which stay as they are.
//
// Nodes are matched to sysfs by their place in the tree, as the scan made
// it: a controller by the bus its driver key names, a port by its place
// among its hub's ports, a device or hub by the port it hangs on.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// One named value, ready for both forms: JSON and the text of the panes.
struct DetailField {
    std::string key;    // JSON name: "speed_mbps"
    std::string label;  // text label: "Speed"
    std::string json;   // the value as JSON: 480, "usbhid", null, ["/dev/sdb"]
    std::string shown;  // the value as text: "480 Mb/s"
    std::vector<std::vector<DetailField>> records;  // a list of records (interfaces); json and shown unused
};

using NodeDetails = std::vector<DetailField>;

// From now on the Linux table's view of each scan (every sysfs file read
// once) stays open past the scan's end, so that the details are read from
// what the scan read, and never a file twice.
void keepScanViewForDetails();

// Reads the details of every node in the tree through the view the scan
// left open, then ends that view; run right after each scan of a Linux
// tree (live or copied).
void readDetailsOfNodes();

// After a scan of anything else (a simulated machine): no details.
void forgetDetailsOfNodes();

// Whether details were read for the nodes of the last scan.
bool nodeDetailsAvailable();

// The node's details; empty for a number that names no node.
const NodeDetails& detailsOfNode(std::intptr_t node);

// The node's details as report lines (label, TAB, value, CR LF) in the
// locale's character set, as the Linux port's reports are; and as one JSON
// object ({} for a node without details).
std::string detailsReportOfNode(std::intptr_t node);
std::string detailsJsonOfNode(std::intptr_t node);

// The speed of a device or hub node ("480 Mb/s"); empty for other nodes.
std::string deviceSpeedOfNode(std::intptr_t node);
