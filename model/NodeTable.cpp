#include "model/NodeTable.h"

NodeTable nodeTable;
std::int32_t currentNode = 0;

void createNodeTable() {
    nodeTable.nodeItems.assign(initialNodeCount, 0);
    nodeTable.nodeReports.assign(initialNodeCount, std::string());
    nodeTable.nodeReportLines.assign(initialNodeCount, {});
    nodeTable.nodePlaces.assign(initialNodeCount, NodePlace{});
    currentNode = 0;
}

void emptyNodeReports() {
    for (std::string& report : nodeTable.nodeReports) report.clear();
    for (std::vector<ReportLineSpan>& lines : nodeTable.nodeReportLines) lines.clear();
    for (NodePlace& place : nodeTable.nodePlaces) place = NodePlace{};
}

int nodeCount() { return static_cast<int>(nodeTable.nodeReports.size()); }

namespace {

// A negative number never names a node; it is treated as node 0 rather than
// read outside the table.
std::size_t ensureNode(std::int32_t node) {
    const std::size_t index = node < 0 ? 0 : static_cast<std::size_t>(node);
    if (index >= nodeTable.nodeReports.size()) {
        const std::size_t grown = index + 1 > 2 * nodeTable.nodeReports.size()
                                      ? index + 1
                                      : 2 * nodeTable.nodeReports.size();
        nodeTable.nodeReports.resize(grown);
        nodeTable.nodeReportLines.resize(grown);
        nodeTable.nodeItems.resize(grown, 0);
        nodeTable.nodePlaces.resize(grown);
    }
    return index;
}

}  // namespace

TreeItem& nodeItem(std::int32_t node) { return nodeTable.nodeItems[ensureNode(node)]; }

std::string& nodeReport(std::int32_t node) { return nodeTable.nodeReports[ensureNode(node)]; }

NodePlace& nodePlace(std::int32_t node) { return nodeTable.nodePlaces[ensureNode(node)]; }

void recordNodePlace(const NodePlace& place) { nodePlace(currentNode) = place; }

const std::vector<ReportLineSpan>& nodeReportLineSpans(std::int32_t node) {
    return nodeTable.nodeReportLines[ensureNode(node)];
}

void appendReportLine(const std::string& label, const std::string& value) {
    const std::size_t node = ensureNode(currentNode);
    std::string& report = nodeTable.nodeReports[node];
    ReportLineSpan span;
    span.start = static_cast<std::uint32_t>(report.size());
    report += label;
    span.tab = static_cast<std::uint32_t>(report.size());
    report += '\t';
    report += value;
    span.end = static_cast<std::uint32_t>(report.size());
    report += "\r\n";
    nodeTable.nodeReportLines[node].push_back(span);
}

TreeItem insertTreeItem(TreeItem parentItem, const std::string& text, int image, int selectedImage,
                        std::int32_t nodeNumber) {
    if (parentItem != 0) platform->treeSetChildren(parentItem);
    TreeInsertRequest request{};
    request.parent = parentItem;
    request.text = text.c_str();
    request.textLength = static_cast<int>(text.size());
    request.withImages = image != 0;
    request.image = image;
    request.selectedImage = selectedImage != 0 ? selectedImage : image;
    request.param = nodeNumber;
    return platform->treeInsert(request);
}
