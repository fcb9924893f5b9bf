#include "shell/terminal/TreeSearch.h"

#include <cstdio>
#include <cwctype>

#include "platform/common/MemoryTree.h"
#include "shell/ScanCommands.h"
#include "shell/checks/ChecksText.h"
#include "shell/details/NodeDetails.h"

namespace {

std::wstring lowerCased(std::wstring text) {
    for (wchar_t& character : text) character = static_cast<wchar_t>(std::towlower(static_cast<wint_t>(character)));
    return text;
}

bool holds(const std::string& bytes, const std::wstring& lowerNeedle, ByteEncoding encoding) {
    return lowerCased(displayText(bytes, encoding)).find(lowerNeedle) != std::wstring::npos;
}

// Labels and values one by one, as the report pane lines them up: a match
// never spans the gap between them or two lines.
bool reportHolds(const std::string& report, const std::wstring& lowerNeedle, ByteEncoding encoding) {
    std::size_t from = 0;
    while (from < report.size()) {
        std::size_t end = report.find_first_of("\t\r", from);
        if (end == std::string::npos) end = report.size();
        if (holds(report.substr(from, end - from), lowerNeedle, encoding)) return true;
        from = end + 1;
        if (end < report.size() && report[end] == '\r' && from < report.size() && report[from] == '\n') ++from;
    }
    return false;
}

// A device's IDs as lsusb writes them: "0627:0001".
std::string idsOf(const NodePlace& place) {
    if (!place.hasDeviceDescriptor) return {};
    const std::array<std::uint8_t, 18>& bytes = place.deviceDescriptor;
    char text[16];
    std::snprintf(text, sizeof text, "%02x%02x:%02x%02x", bytes[9], bytes[8], bytes[11], bytes[10]);
    return text;
}

void addInTreeOrder(const std::vector<TreeItem>& siblings, std::vector<TreeItem>* order) {
    for (const TreeItem handle : siblings) {
        const MemoryTreeItem* item = findMemoryTreeItem(handle);
        if (item == nullptr) continue;
        order->push_back(handle);
        addInTreeOrder(item->children, order);
    }
}

}  // namespace

std::vector<TextMatch> matchesInRow(const std::wstring& row, const std::wstring& needle) {
    std::vector<TextMatch> matches;
    if (needle.empty()) return matches;
    const std::wstring lowerRow = lowerCased(row);
    const std::wstring lowerNeedle = lowerCased(needle);
    for (std::size_t at = lowerRow.find(lowerNeedle); at != std::wstring::npos;
         at = lowerRow.find(lowerNeedle, at + lowerNeedle.size()))
        matches.push_back(TextMatch{at, lowerNeedle.size()});
    return matches;
}

bool itemMatches(TreeItem handle, const std::wstring& needle, ByteEncoding encoding) {
    const MemoryTreeItem* item = findMemoryTreeItem(handle);
    if (item == nullptr || needle.empty()) return false;
    const std::wstring lowerNeedle = lowerCased(needle);
    // The kernel's facts too: drivers, /dev nodes, port paths, bus and device numbers.
    return holds(item->text, lowerNeedle, encoding) || reportHolds(reportOfNode(item->param), lowerNeedle, encoding) ||
           holds(idsOf(placeOfNode(item->param)), lowerNeedle, encoding) ||
           reportHolds(checksAndDetailsReportOfNode(item->param), lowerNeedle, ByteEncoding::localeCharset);
}

TreeItem findMatchingItem(TreeItem from, bool backward, const std::wstring& needle, ByteEncoding encoding,
                          bool (*skipItem)(TreeItem)) {
    return findItemInTreeOrder(from, backward,
                               [&](TreeItem item) { return !skipItem(item) && itemMatches(item, needle, encoding); });
}

std::vector<TreeItem> itemsInTreeOrder() {
    std::vector<TreeItem> order;
    addInTreeOrder(memoryTree.topLevel, &order);
    return order;
}

TreeItem findItemInTreeOrder(TreeItem from, bool backward, const std::function<bool(TreeItem)>& wanted) {
    const std::vector<TreeItem> order = itemsInTreeOrder();
    const std::size_t count = order.size();
    std::size_t start = 0;
    for (std::size_t i = 0; i < count; ++i)
        if (order[i] == from) start = i;
    for (std::size_t step = 1; step <= count; ++step) {
        const std::size_t index = backward ? (start + count - step % count) % count : (start + step) % count;
        if (wanted(order[index])) return order[index];
    }
    return 0;
}
