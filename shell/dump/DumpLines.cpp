// The dump's one-line forms for scripts: --tree (a line a node, like lsusb
// -t with the ports) and --list (a line a device, like lsusb), made from the
// kernel's details and the IDs the scan read.
#include <algorithm>
#include <cstdio>
#include <tuple>
#include <vector>

#include "platform/common/MemoryTree.h"
#include "shell/ScanCommands.h"
#include "shell/details/NodeDetails.h"
#include "shell/dump/DumpFormat.h"
#include "shell/dump/TerminalText.h"

namespace {

struct LineStyle {
    bool forTerminal;
    TerminalBytes bytes;
    const NodeSelection* shown;
};

std::string shownText(const std::string& bytes, const LineStyle& style) {
    return shownInText(bytes, style.forTerminal, style.bytes);
}

std::string detailText(std::intptr_t node, const char* key) {
    const DetailField* field = detailOfNode(node, key);
    return field != nullptr ? field->shown : std::string();
}

// A number of the details as the number itself, from its JSON.
bool detailNumber(std::intptr_t node, const char* key, unsigned long* number) {
    const DetailField* field = detailOfNode(node, key);
    if (field == nullptr || field->json.empty() || field->json.find_first_not_of("0123456789") != std::string::npos)
        return false;
    *number = std::stoul(field->json);
    return true;
}

std::string hex4(std::uint16_t id) {
    char text[8];
    std::snprintf(text, sizeof text, "%04x", id);
    return text;
}

std::string idsOf(const NodePlace& place) {
    return place.hasDeviceDescriptor ? "ID " + hex4(vendorIdOf(place)) + ":" + hex4(productIdOf(place)) + " " : std::string();
}

// lsusb -t's "480M"; a speed the kernel did not give as a number as it stands.
std::string speedOf(std::intptr_t node) {
    const DetailField* speed = detailOfNode(node, "speed_mbps");
    if (speed == nullptr) return std::string();
    const bool number = !speed->json.empty() && speed->json.front() != '"';
    return number ? speed->json + "M" : speed->shown;
}

// Each interface's driver once, in interface order; "[none]" as lsusb -t
// writes an interface without one.
std::string driversOf(std::intptr_t node) {
    const DetailField* interfaces = detailOfNode(node, "interfaces");
    if (interfaces == nullptr) return detailText(node, "driver");
    std::vector<std::string> drivers;
    for (const NodeDetails& record : interfaces->records)
        for (const DetailField& field : record)
            if (field.key == "driver") {
                const std::string driver = field.json == "null" ? "[none]" : field.shown;
                if (std::find(drivers.begin(), drivers.end(), driver) == drivers.end()) drivers.push_back(driver);
            }
    std::string text;
    for (const std::string& driver : drivers) text += (text.empty() ? "" : ",") + driver;
    return text;
}

void addPart(std::string& line, const std::string& part) {
    if (!part.empty()) line += ", " + part;
}

std::string portPathOr(std::intptr_t node, const std::string& otherwise) {
    const std::string path = detailText(node, "port_path");
    return path.empty() ? otherwise : path;
}

std::string treeLine(const MemoryTreeItem& item, const LineStyle& style) {
    const std::intptr_t node = item.param;
    const NodePlace& place = placeOfNode(node);
    const std::string name = shownText(item.text, style);
    const std::string driver = shownText(driversOf(node), style);
    switch (place.kind) {
        case NodeKind::controller: {
            const std::string bus = detailText(node, "bus");
            std::string line = (bus.empty() ? std::string("Controller") : "Bus " + bus) + ": " + name;
            addPart(line, driver.empty() ? std::string() : "Driver=" + driver);
            return line;
        }
        case NodeKind::port: return "Port " + shownText(portPathOr(node, std::to_string(place.port)), style);
        case NodeKind::device:
        case NodeKind::hub: {
            std::string line = (place.kind == NodeKind::hub ? "Hub " : "Device ") +
                               shownText(portPathOr(node, "on port " + std::to_string(place.port)), style) + ": " +
                               idsOf(place) + name;
            const std::string device = detailText(node, "device_number");
            addPart(line, device.empty() ? std::string() : "Dev " + device);
            addPart(line, shownText(speedOf(node), style));
            addPart(line, driver.empty() ? std::string() : "Driver=" + driver);
            return line;
        }
        case NodeKind::computer:
        case NodeKind::none: break;
    }
    return name;
}

void addTreeLines(std::string& text, const MemoryTreeItem& item, std::size_t depth, const LineStyle& style) {
    text += std::string(2 * depth, ' ') + "[" + std::to_string(item.param) + "] " + treeLine(item, style) + "\n";
    for (const TreeItem child : item.children)
        if (const MemoryTreeItem* found = findMemoryTreeItem(child);
            found != nullptr && style.shown->shows(found->param))
            addTreeLines(text, *found, depth + 1, style);
}

// Bus and device as lsusb writes them ("001"); "---" where the kernel did not say.
std::string threeDigits(bool known, unsigned long number) {
    char text[24];
    std::snprintf(text, sizeof text, "%03lu", number);
    return known ? text : "---";
}

struct ListedDevice {
    bool known;  // bus and device number both
    unsigned long bus;
    unsigned long device;
    std::intptr_t node;
    std::string line;
};

}  // namespace

std::string formatDumpTree(bool forTerminal, TerminalBytes bytes, const NodeSelection& shown) {
    const LineStyle style{forTerminal, bytes, &shown};
    std::string text;
    for (const TreeItem item : memoryTree.topLevel)
        if (const MemoryTreeItem* found = findMemoryTreeItem(item); found != nullptr && shown.shows(found->param))
            addTreeLines(text, *found, 0, style);
    return text;
}

std::string formatDumpList(bool forTerminal, TerminalBytes bytes, const NodeSelection& shown) {
    const LineStyle style{forTerminal, bytes, &shown};
    std::vector<ListedDevice> devices;
    for (const MemoryTreeItem& item : memoryTree.items) {
        const NodePlace& place = placeOfNode(item.param);
        if (!sitsOnPort(place.kind) || !shown.matches(item.param)) continue;
        ListedDevice listed{true, 0, 0, item.param, {}};
        listed.known =
            detailNumber(item.param, "bus", &listed.bus) && detailNumber(item.param, "device_number", &listed.device);
        listed.line = "Bus " + threeDigits(listed.known, listed.bus) + " Device " +
                      threeDigits(listed.known, listed.device) + ": " + idsOf(place) + shownText(item.text, style) +
                      "\n";
        devices.push_back(std::move(listed));
    }
    // Those the kernel did not number come last, in node order.
    std::sort(devices.begin(), devices.end(), [](const ListedDevice& a, const ListedDevice& b) {
        return std::make_tuple(!a.known, a.bus, a.device, a.node) < std::make_tuple(!b.known, b.bus, b.device, b.node);
    });
    std::string text;
    for (const ListedDevice& device : devices) text += device.line;
    return text;
}
