#include "model/NodeTable.h"

#include <bit>
#include <cstring>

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

void recordDeviceDescriptor(NodePlace& place, const USB_DEVICE_DESCRIPTOR& descriptor) {
    static_assert(sizeof descriptor == std::tuple_size_v<decltype(place.deviceDescriptor)>);
    std::memcpy(place.deviceDescriptor.data(), &descriptor, sizeof descriptor);
    place.hasDeviceDescriptor = true;
}

const std::vector<ReportLineSpan>& nodeReportLineSpans(std::int32_t node) {
    return nodeTable.nodeReportLines[ensureNode(node)];
}

namespace {

// Whether report[begin, end) holds a byte below 0x0E (TAB, LF, CR, the
// rarer controls), eight bytes at a time: every line of every report passes
// here, and a look at each byte cost the scan a third of its time. A byte b
// is below 0x0E exactly when neither b nor (b & 0x7F) + 0x72 has its top bit
// set, and no carry crosses into the next byte. A short range is read as the
// eight bytes that end with it, the bytes before it left out.
bool lowByteIn(const std::string& report, std::size_t begin, std::size_t end) {
    constexpr std::size_t wordBytes = sizeof(std::uint64_t);
    const auto lowBytes = [&](std::size_t at) {
        std::uint64_t word = 0;
        std::memcpy(&word, report.data() + at, wordBytes);
        return ~(((word & 0x7F7F7F7F7F7F7F7Fu) + 0x7272727272727272u) | word) & 0x8080808080808080u;
    };
    const std::size_t size = end - begin;
    if (size >= wordBytes) {
        for (std::size_t at = begin; at + wordBytes < end; at += wordBytes)
            if (lowBytes(at) != 0) return true;
        return lowBytes(end - wordBytes) != 0;
    }
    if (size == 0) return false;
    static_assert(std::endian::native == std::endian::little, "the range's bytes are the word's high ones");
    if (end >= wordBytes) return (lowBytes(end - wordBytes) >> (8 * (wordBytes - size))) != 0;
    for (std::size_t at = begin; at < end; ++at)
        if (static_cast<unsigned char>(report[at]) < 0x0E) return true;
    return false;
}

}  // namespace

// Only a line that a split at CR LF and the first TAB would cut wrongly
// needs its place kept: one whose label holds a TAB, CR or LF, or whose
// value a CR or LF (what a device or a file said). Others cost nothing.
void appendReportLine(const std::string& label, const std::string& value) {
    const std::size_t node = ensureNode(currentNode);
    std::string& report = nodeTable.nodeReports[node];
    ReportLineSpan span;
    span.start = static_cast<std::uint32_t>(report.size());
    report += label;
    span.tab = static_cast<std::uint32_t>(report.size());
    report += ' ';  // the TAB once label and value have been looked at, in one pass
    report += value;
    span.end = static_cast<std::uint32_t>(report.size());
    const bool splitsWrongly =
        lowByteIn(report, span.start, span.end) &&
        (label.find_first_of("\t\r\n") != std::string::npos || value.find_first_of("\r\n") != std::string::npos);
    report[span.tab] = '\t';
    report += "\r\n";
    if (splitsWrongly) nodeTable.nodeReportLines[node].push_back(span);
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
