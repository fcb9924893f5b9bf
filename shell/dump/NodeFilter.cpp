#include "shell/dump/NodeFilter.h"

#include "model/NodeTable.h"
#include "platform/common/MemoryTree.h"
#include "shell/ScanCommands.h"
#include "shell/details/NodeDetails.h"

namespace {

bool allOf(const std::string& text, const char* characters) {
    return text.find_first_not_of(characters) == std::string::npos;
}

// One to `most` characters of `characters`; empty text is "not given".
bool isNumberText(const std::string& text, const char* characters, std::size_t most) {
    return !text.empty() && text.size() <= most && allOf(text, characters);
}

constexpr const char* hexDigits = "0123456789abcdefABCDEF";
constexpr const char* decimalDigits = "0123456789";

bool kernelNumberIs(std::intptr_t node, const char* key, std::uint32_t number) {
    const DetailField* field = detailOfNode(node, key);
    return field != nullptr && field->json == std::to_string(number);
}

bool matches(const NodeFilter& filter, std::intptr_t node) {
    const NodePlace& place = placeOfNode(node);
    const bool onPort = sitsOnPort(place.kind);
    if ((filter.byVendor || filter.byBus || filter.byDevice) && !onPort) return false;
    if (!onPort && place.kind != NodeKind::port) return false;
    if (filter.byVendor && (!place.hasDeviceDescriptor || vendorIdOf(place) != filter.vendorId)) return false;
    if (filter.byProduct && productIdOf(place) != filter.productId) return false;
    if (filter.byBus && !kernelNumberIs(node, "bus", filter.bus)) return false;
    if (filter.byDevice && !kernelNumberIs(node, "device_number", filter.device)) return false;
    if (filter.portPath.empty()) return true;
    const DetailField* path = detailOfNode(node, "port_path");
    return path != nullptr && path->shown == filter.portPath;
}

}  // namespace

namespace {

bool isMarked(const std::vector<bool>& marks, std::intptr_t node) {
    return node >= 0 && static_cast<std::size_t>(node) < marks.size() && marks[static_cast<std::size_t>(node)];
}

void mark(std::vector<bool>& marks, std::intptr_t node) {
    if (node >= 0 && static_cast<std::size_t>(node) < marks.size()) marks[static_cast<std::size_t>(node)] = true;
}

}  // namespace

bool NodeSelection::shows(std::intptr_t node) const { return everyNode || isMarked(marked, node); }

bool NodeSelection::matches(std::intptr_t node) const { return everyNode || isMarked(matched, node); }

bool readIdFilter(const std::string& value, NodeFilter* filter, std::string* fault) {
    const std::size_t colon = value.find(':');
    const std::string vendor = value.substr(0, colon);
    const std::string product = colon == std::string::npos ? std::string() : value.substr(colon + 1);
    if (colon == std::string::npos || !isNumberText(vendor, hexDigits, 4) ||
        (!product.empty() && !isNumberText(product, hexDigits, 4))) {
        *fault = "-d takes VENDOR:[PRODUCT], hexadecimal IDs of up to four digits (046d:c077, 046d:), not " + value;
        return false;
    }
    filter->byVendor = true;
    filter->vendorId = static_cast<std::uint16_t>(std::stoul(vendor, nullptr, 16));
    filter->byProduct = !product.empty();
    if (filter->byProduct) filter->productId = static_cast<std::uint16_t>(std::stoul(product, nullptr, 16));
    return true;
}

bool readBusDeviceFilter(const std::string& value, NodeFilter* filter, std::string* fault) {
    const std::size_t colon = value.find(':');
    const std::string bus = colon == std::string::npos ? std::string() : value.substr(0, colon);
    const std::string device = colon == std::string::npos ? value : value.substr(colon + 1);
    if ((bus.empty() && device.empty()) || (!bus.empty() && !isNumberText(bus, decimalDigits, 3)) ||
        (!device.empty() && !isNumberText(device, decimalDigits, 3))) {
        *fault = "-s takes [[BUS]:][DEVICE], decimal numbers (1:3, 1:, 3), not " + value;
        return false;
    }
    filter->byBus = !bus.empty();
    if (filter->byBus) filter->bus = static_cast<std::uint32_t>(std::stoul(bus));
    filter->byDevice = !device.empty();
    if (filter->byDevice) filter->device = static_cast<std::uint32_t>(std::stoul(device));
    return true;
}

// BUS-PORT[.PORT...]: decimal numbers, as the kernel names a device.
bool readPortPathFilter(const std::string& value, NodeFilter* filter, std::string* fault) {
    const std::size_t dash = value.find('-');
    bool valid = dash != std::string::npos && isNumberText(value.substr(0, dash), decimalDigits, 3);
    for (std::size_t from = dash + 1; valid;) {
        const std::size_t dot = value.find('.', from);
        valid = isNumberText(value.substr(from, dot == std::string::npos ? std::string::npos : dot - from),
                             decimalDigits, 3);
        if (dot == std::string::npos) break;
        from = dot + 1;
    }
    if (!valid) {
        *fault = "--path takes a port path BUS-PORT[.PORT...] (1-2, 3-1.4), not " + value;
        return false;
    }
    filter->portPath = value;
    return true;
}

bool filtersNodes(const NodeFilter& filter) { return filter.byVendor || filterReadsDetails(filter); }

bool filterReadsDetails(const NodeFilter& filter) {
    return filter.byBus || filter.byDevice || !filter.portPath.empty();
}

NodeSelection selectNodes(const NodeFilter& filter) {
    NodeSelection selection;
    if (!filtersNodes(filter)) return selection;
    selection.everyNode = false;
    selection.marked.assign(static_cast<std::size_t>(nodeCount()), false);
    selection.matched = selection.marked;
    for (const MemoryTreeItem& item : memoryTree.items) {
        if (!matches(filter, item.param)) continue;
        mark(selection.matched, item.param);
        for (const MemoryTreeItem* at = &item; at != nullptr; at = findMemoryTreeItem(at->parent))
            mark(selection.marked, at->param);
    }
    return selection;
}
