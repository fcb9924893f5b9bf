#include "shell/details/NodeDetails.h"

#include <cstdio>
#include <map>

#include "lookup/UsbIdDatabase.h"
#include "model/NodeTable.h"
#include "platform/common/MemoryTree.h"
#include "platform/linux/AnsiText.h"
#include "platform/linux/DeviceNames.h"
#include "platform/linux/KernelDetails.h"
#include "platform/linux/ScanView.h"
#include "shell/details/DetailFields.h"

namespace {

std::map<std::intptr_t, NodeDetails> detailsByNode;
bool available = false;

// The bus a controller's report names: its "System name" is the driver key
// the Linux table gave it, {class}\NNNN with NNNN the bus.
bool busOfControllerNode(std::intptr_t node, std::uint32_t* bus) {
    if (node < 0 || node >= nodeCount()) return false;
    const std::string& report = nodeReport(static_cast<std::int32_t>(node));
    const std::string label = "System name\t";
    if (report.compare(0, label.size(), label) != 0) return false;
    const std::size_t end = report.find("\r\n");
    const std::string key = report.substr(label.size(), end - label.size());
    const std::size_t slash = key.rfind('\\');
    return slash != std::string::npos && busOfDriverKeyInstance(key.substr(slash + 1), bus);
}

// The class name of the ID list's "C xx  Name" line, as the reports' lookups loaded it.
std::string className(std::uint32_t interfaceClass) {
    char head[8];
    std::snprintf(head, sizeof head, "C %02x  ", interfaceClass & 0xFF);
    for (const std::string_view line : usbIdLines)
        if (line.compare(0, 6, head) == 0) return std::string(line.substr(6));
    return {};
}

NodeDetails withKind(const char* kind, NodeDetails fields) {
    fields.insert(fields.begin(), textField("kind", "Kind", kind));
    return fields;
}

void readPortAndBelow(const MemoryTreeItem& port, const std::string& hubName, std::uint32_t number);

// A device or hub on a port, and its own ports when it is a hub.
void readDeviceAndBelow(const MemoryTreeItem& item, const std::string& name) {
    DeviceDetails device;
    const bool hub = !item.children.empty();
    detailsByNode[item.param] = withKind(hub ? "hub" : "device",
                                         readDeviceDetails(name, &device) ? deviceFields(device, className) : NodeDetails{});
    std::uint32_t number = 0;
    for (const TreeItem child : item.children)
        if (const MemoryTreeItem* port = findMemoryTreeItem(child)) readPortAndBelow(*port, name, ++number);
}

// Ports are made for 1 to the hub's port count in turn: the n-th is port n.
void readPortAndBelow(const MemoryTreeItem& port, const std::string& hubName, std::uint32_t number) {
    PortDetails details;
    detailsByNode[port.param] =
        withKind("port", readPortDetails(hubName, number, &details) ? portFields(details) : NodeDetails{});
    for (const TreeItem child : port.children)
        if (const MemoryTreeItem* device = findMemoryTreeItem(child))
            readDeviceAndBelow(*device, deviceNameOnPort(hubName, number));
}

void readControllerAndBelow(const MemoryTreeItem& item) {
    std::uint32_t bus = 0;
    ControllerDetails controller;
    const bool found = busOfControllerNode(item.param, &bus) && readControllerDetails(bus, &controller);
    detailsByNode[item.param] = withKind("controller", found ? controllerFields(controller) : NodeDetails{});
    if (!found) return;
    std::uint32_t number = 0;
    for (const TreeItem child : item.children)
        if (const MemoryTreeItem* port = findMemoryTreeItem(child))
            readPortAndBelow(*port, rootHubDeviceName(bus), ++number);
}

}  // namespace

void keepScanViewForDetails() { keepScanViewPastScan(true); }

void readDetailsOfNodes() {
    detailsByNode.clear();
    available = true;
    for (const TreeItem top : memoryTree.topLevel) {
        const MemoryTreeItem* root = findMemoryTreeItem(top);
        if (root == nullptr) continue;
        detailsByNode[root->param] = withKind("computer", {});
        for (const TreeItem child : root->children)
            if (const MemoryTreeItem* controller = findMemoryTreeItem(child)) readControllerAndBelow(*controller);
    }
    endScanView();
}

bool nodeDetailsAvailable() { return available; }

void forgetDetailsOfNodes() {
    detailsByNode.clear();
    available = false;
}

const NodeDetails& detailsOfNode(std::intptr_t node) {
    static const NodeDetails none;
    const auto found = detailsByNode.find(node);
    return found == detailsByNode.end() ? none : found->second;
}

std::string deviceSpeedOfNode(std::intptr_t node) {
    for (const DetailField& field : detailsOfNode(node))
        if (field.key == "speed_mbps") return field.shown;
    return {};
}

std::string detailsReportOfNode(std::intptr_t node) { return utf8ToLocaleText(detailsReportText(detailsOfNode(node))); }

std::string detailsJsonOfNode(std::intptr_t node) { return detailsJsonObject(detailsOfNode(node)); }
