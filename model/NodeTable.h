// The node table: one tree item and one report per node of a scan.
//
// Node numbers are handed out in creation order; the table grows as nodes
// are created, so no node is ever dropped and no index lies outside it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "model/ReportLines.h"
#include "platform/NodePlace.h"
#include "platform/Platform.h"
#include "platform/UsbRecords.h"

struct NodeTable {
    std::vector<TreeItem> nodeItems;
    std::vector<std::string> nodeReports;
    std::vector<std::vector<ReportLineSpan>> nodeReportLines;  // lines that a split at CR LF would cut wrongly
    std::vector<NodePlace> nodePlaces;  // what the scan made each node, and where
};

inline constexpr int initialNodeCount = 151;

extern NodeTable nodeTable;
extern std::int32_t currentNode;

// Start-up: the table with its first 151 empty entries.
void createNodeTable();

// Before a rescan: every report, its lines and every place emptied; items stay as they are
// (each entry is written before it is read).
void emptyNodeReports();

// The number of node entries the table holds now.
int nodeCount();

// nodeItems[node], nodeReports[node] and nodePlaces[node], growing the
// table when node lies past it.
TreeItem& nodeItem(std::int32_t node);
std::string& nodeReport(std::int32_t node);
NodePlace& nodePlace(std::int32_t node);

// The current node's kind and place, as its creator found it.
void recordNodePlace(const NodePlace& place);

// A device's or hub's device descriptor into its place.
void recordDeviceDescriptor(NodePlace& place, const USB_DEVICE_DESCRIPTOR& descriptor);

// Where appendReportLine put the node's lines that a split at each CR LF
// and the first TAB would cut wrongly (reportLinesOf splits the rest so).
const std::vector<ReportLineSpan>& nodeReportLineSpans(std::int32_t node);

// label + TAB + value + CR LF at the end of the current node's report; the
// line's place is kept beside it when a CR or LF inside (or a TAB in the
// label) would otherwise pass for the report's own.
void appendReportLine(const std::string& label, const std::string& value);

// Adds a tree item as the last child of parentItem (0: top level); its
// lParam is nodeNumber. Returns the item, 0 when the tree view refuses.
TreeItem insertTreeItem(TreeItem parentItem, const std::string& text, int image, int selectedImage,
                        std::int32_t nodeNumber);
