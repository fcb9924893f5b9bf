// The system's details of every node of the last scan, where the hosted
// platform gives them (the Linux kernel's): a section of their own beside
// the reports, which stay as they are.
//
// Nodes are matched to the system by the place the scan recorded for each
// of them, never by their position in the tree or by their reports.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "descriptors/decoding/DecodedDescriptors.h"
#include "platform/HostedPlatform.h"

// Whether the platform in use gives details at all.
bool platformGivesDetails();

// Reads the details of every node the scan made, through the hosted table;
// run right after the scan, inside its view (as runFirstScan's follow-up),
// so that nothing the scan read is read again.
void readDetailsOfNodes();

// A new scan: the details known so far are of the tree before it.
void forgetDetailsOfNodes();

// Whether the nodes have details: read already, or to be read when asked.
bool nodeDetailsAvailable();

// The node's details, its kind first; read when first asked (a front end
// that shows one node at a time reads no more), and empty for a number that
// names no node or where the platform gives no details.
const NodeDetails& detailsOfNode(std::intptr_t node);

// The node's details as report lines (label, TAB, value, CR LF) in the
// character set of the reports; and as one JSON object ({} for a node
// without details).
std::string detailsReportOfNode(std::intptr_t node);
std::string detailsJsonOfNode(std::intptr_t node);

// The raw descriptor blocks of what the node stands for (a device, a hub, a
// controller's root hub) as the hosted platform gave them: read once, for
// the decoded view and the checks alike, and kept with the node's details;
// null where the platform gives none.
const DescriptorBlocks* descriptorBlocksOfNode(std::intptr_t node);

// Those blocks decoded as read, where the node's decoded view has been made
// already (it decodes them on its way); null otherwise.
const std::vector<DecodedDescriptor>* decodedBlocksOfNode(std::intptr_t node);

// The node's field of that key ("bus", "port_path"), null where it has none.
const DetailField* detailOfNode(std::intptr_t node, const std::string& key);

// That field's text as the panes show it ("480 Mb/s"); empty where the node
// has no such field.
std::string detailTextOfNode(std::intptr_t node, const std::string& key);

// The speed of a device or hub node ("480 Mb/s"); empty for other nodes.
std::string deviceSpeedOfNode(std::intptr_t node);
