#include "model/NodeTable.h"

#include <cstring>

NodeTable nodeTable;
std::int32_t currentNode = 0;

void createNodeTable() {
    nodeTable.nodeItems.assign(initialNodeCount, 0);
    nodeTable.nodeReports.assign(initialNodeCount, std::string());
    nodeTable.nodePlaces.assign(initialNodeCount, NodePlace{});
    currentNode = 0;
}

void emptyNodeReports() {
    for (std::string& report : nodeTable.nodeReports) report.clear();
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

void recordDeviceDescriptor(NodePlace& place, const USB_DEVICE_DESCRIPTOR& descriptor) {
    static_assert(sizeof descriptor == std::tuple_size_v<decltype(place.deviceDescriptor)>);
    std::memcpy(place.deviceDescriptor.data(), &descriptor, sizeof descriptor);
    place.hasDeviceDescriptor = true;
}

void appendReportLine(const std::string& label, const std::string& value) {
    std::string& report = nodeReport(currentNode);
    report += label;
    report += '\t';
    report += value;
    report += "\r\n";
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
