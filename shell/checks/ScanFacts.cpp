#include "shell/checks/ScanFacts.h"

#include <cstdlib>
#include <string_view>
#include <unordered_map>

#include "descriptors/decoding/DecodedDescriptors.h"
#include "model/NodeTable.h"
#include "shell/ScanCommands.h"
#include "shell/details/NodeDetails.h"

namespace {

/* --- The kernel's details, by their keys --- */

const DetailField* fieldNamed(const NodeDetails& fields, std::string_view key) {
    for (const DetailField& field : fields)
        if (field.key == key) return &field;
    return nullptr;
}

// Numbers are JSON numbers there ("480", "1.5"); anything else is no number.
std::optional<double> numberOf(const NodeDetails& fields, std::string_view key) {
    const DetailField* field = fieldNamed(fields, key);
    if (field == nullptr || field->json.empty()) return std::nullopt;
    char* end = nullptr;
    const double value = std::strtod(field->json.c_str(), &end);
    if (end != field->json.c_str() + field->json.size()) return std::nullopt;
    return value;
}

std::optional<std::uint32_t> wholeNumberOf(const NodeDetails& fields, std::string_view key) {
    const std::optional<double> value = numberOf(fields, key);
    if (!value || *value < 0 || *value > 0xFFFFFFFF) return std::nullopt;
    return static_cast<std::uint32_t>(*value);
}

std::string textOf(const NodeDetails& fields, std::string_view key) {
    const DetailField* field = fieldNamed(fields, key);
    return field == nullptr ? std::string() : field->shown;
}

InterfaceUse interfaceUseOf(const NodeDetails& record) {
    InterfaceUse use;
    use.name = textOf(record, "name");
    use.number = wholeNumberOf(record, "number");
    use.alternateSetting = wholeNumberOf(record, "alternate_setting");
    use.interfaceClass = wholeNumberOf(record, "class");
    use.className = textOf(record, "class_name");
    if (const DetailField* driver = fieldNamed(record, "driver"); driver != nullptr && driver->json != "null")
        use.driver = driver->shown;
    return use;
}

// "/sys/devices/pci0000:00/0000:00:14.0/usb3": the folder above the root
// hub is the controller's, which both buses of an xHCI controller share.
std::string folderAbove(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

void addDetails(NodeFacts& node) {
    const NodeDetails& fields = detailsOfNode(node.node);
    node.bus = wholeNumberOf(fields, "bus");
    node.portPath = textOf(fields, "port_path");
    if (node.place.kind == NodeKind::controller) {
        if (node.bus) node.portPath = "usb" + std::to_string(*node.bus);
        node.controllerFunction = folderAbove(textOf(fields, "sysfs_path"));
    }
    node.speedMbps = numberOf(fields, "speed_mbps");
    node.activeConfiguration = wholeNumberOf(fields, "configuration");
    if (const DetailField* interfaces = fieldNamed(fields, "interfaces")) {
        node.hasInterfaces = true;
        for (const NodeDetails& record : interfaces->records) node.interfaces.push_back(interfaceUseOf(record));
    }
    if (const DetailField* authorized = fieldNamed(fields, "authorized")) node.authorized = authorized->json == "true";
    node.overCurrentCount = wholeNumberOf(fields, "over_current_count");
}

/* --- The decoded descriptors --- */

std::optional<std::uint64_t> valueOf(const DecodedDescriptor& descriptor, std::string_view name) {
    for (const DecodedField& field : descriptor.fields)
        if (field.name == name && field.isNumber) return field.number;
    return std::nullopt;
}

std::uint8_t byteValueOf(const DecodedDescriptor& descriptor, std::string_view name) {
    return static_cast<std::uint8_t>(valueOf(descriptor, name).value_or(0));
}

EndpointFacts endpointOf(const DecodedDescriptor& endpoint) {
    EndpointFacts facts;
    facts.address = byteValueOf(endpoint, "bEndpointAddress");
    facts.attributes = byteValueOf(endpoint, "bmAttributes");
    facts.maxPacketSize = static_cast<std::uint16_t>(valueOf(endpoint, "wMaxPacketSize").value_or(0));
    facts.interval = byteValueOf(endpoint, "bInterval");
    for (const DecodedDescriptor& part : endpoint.children) {
        if (part.type == "SuperSpeed Endpoint Companion") {
            facts.maxBurst = byteValueOf(part, "bMaxBurst");
            facts.companionAttributes = byteValueOf(part, "bmAttributes");
            if (const auto bytes = valueOf(part, "wBytesPerInterval"))
                facts.bytesPerInterval = static_cast<std::uint32_t>(*bytes);
        } else if (part.type == "SuperSpeedPlus Isochronous Endpoint Companion") {
            if (const auto bytes = valueOf(part, "dwBytesPerInterval"))
                facts.bytesPerInterval = static_cast<std::uint32_t>(*bytes);
        }
    }
    return facts;
}

SettingFacts settingOf(const DecodedDescriptor& interface) {
    SettingFacts setting;
    setting.interfaceNumber = byteValueOf(interface, "bInterfaceNumber");
    setting.alternateSetting = byteValueOf(interface, "bAlternateSetting");
    for (const DecodedDescriptor& inside : interface.children)
        if (inside.type == "Endpoint") setting.endpoints.push_back(endpointOf(inside));
    return setting;
}

ConfigurationFacts configurationOf(const DecodedDescriptor& configuration) {
    ConfigurationFacts facts;
    facts.value = byteValueOf(configuration, "bConfigurationValue");
    facts.attributes = byteValueOf(configuration, "bmAttributes");
    facts.maxPower = byteValueOf(configuration, "bMaxPower");
    for (const DecodedDescriptor& inside : configuration.children)
        if (inside.type == "Interface") facts.settings.push_back(settingOf(inside));
    return facts;
}

// The configurations sit below the device descriptor (or first, without one).
void addConfigurations(const std::vector<DecodedDescriptor>& level, DeviceFacts& facts) {
    for (const DecodedDescriptor& descriptor : level) {
        if (descriptor.type == "Configuration") facts.configurations.push_back(configurationOf(descriptor));
        if (descriptor.type == "Device") addConfigurations(descriptor.children, facts);
    }
}

// USB 3.2 9.6.2.1: bit 3 of wSpeedsSupported is operation at 5 Gb/s.
void addCapabilities(const std::vector<DecodedDescriptor>& decoded, DeviceFacts& facts) {
    constexpr std::uint64_t fiveGigabits = 0x0008;
    for (const DecodedDescriptor& bos : decoded) {
        if (bos.type != "BOS") continue;
        for (const DecodedDescriptor& capability : bos.children) {
            if (capability.type == "SuperSpeed USB" &&
                (valueOf(capability, "wSpeedsSupported").value_or(0) & fiveGigabits) != 0)
                facts.offersSuperSpeed = true;
            if (capability.type == "SuperSpeedPlus USB") facts.offersSuperSpeedPlus = true;
        }
    }
}

/* --- The configurations' bytes, walked by bLength --- */

std::uint8_t rawByte(const std::string& bytes, std::size_t at) {
    return at < bytes.size() ? static_cast<std::uint8_t>(bytes[at]) : 0;
}

DescriptorShape shapeOf(const std::string& bytes) {
    constexpr std::uint8_t configurationType = 2;
    DescriptorShape shape;
    std::size_t start = 0;
    auto closeConfiguration = [&](std::size_t end) {
        if (!shape.configurations.empty() && shape.configurations.back().spanned == 0)
            shape.configurations.back().spanned = end - start;
    };
    std::size_t at = 0;
    while (at < bytes.size()) {
        const std::size_t length = rawByte(bytes, at);
        const std::size_t left = bytes.size() - at;
        if (left < 2 || length < 2 || length > left) {
            shape.walkStopsAt = at;
            shape.walkStop = left < 2     ? "a single byte is left"
                             : length < 2 ? "bLength " + std::to_string(length)
                                          : "bLength " + std::to_string(length) + " runs past the " +
                                                std::to_string(left) + " bytes left";
            // The configuration holds the bytes it has; the walk's fault is told apart.
            at = bytes.size();
            break;
        }
        if (rawByte(bytes, at + 1) == configurationType) {
            closeConfiguration(at);
            start = at;
            const auto total = static_cast<std::uint16_t>(rawByte(bytes, at + 2) | rawByte(bytes, at + 3) << 8);
            shape.configurations.push_back({rawByte(bytes, at + 5), total, 0});
        }
        at += length;
    }
    closeConfiguration(at);
    return shape;
}

/* --- The tree the places make --- */

// Keyed by views of the places' own texts, which outlive the checks.
void linkNodes(ScanFacts& facts) {
    std::unordered_map<std::string_view, std::int32_t> hubByPath;
    std::unordered_map<std::string_view, std::vector<std::pair<std::uint32_t, std::int32_t>>> portsByHub;
    for (const NodeFacts& node : facts.nodes) {
        const NodePlace& place = node.place;
        if ((place.kind == NodeKind::controller || place.kind == NodeKind::hub) && !place.hubPath.empty())
            hubByPath.emplace(place.hubPath, node.node);
        if (place.kind == NodeKind::port) portsByHub[place.devicePath].emplace_back(place.port, node.node);
    }
    for (NodeFacts& node : facts.nodes) {
        const NodePlace& place = node.place;
        if (place.kind != NodeKind::port && !sitsOnPort(place.kind)) continue;
        if (const auto hub = hubByPath.find(place.devicePath); hub != hubByPath.end()) node.hub = hub->second;
        if (!sitsOnPort(place.kind)) continue;
        const auto ports = portsByHub.find(place.devicePath);
        if (ports == portsByHub.end()) continue;
        for (const auto& [number, port] : ports->second) {
            if (number != place.port) continue;
            node.portNode = port;
            facts.nodes[static_cast<std::size_t>(port)].onPort = node.node;
        }
    }
}

// decodedAlready: the blocks as the decoded view decoded them, or null.
DeviceFacts deviceFactsOf(const DescriptorBlocks& blocks, const std::vector<DecodedDescriptor>* decodedAlready) {
    DeviceFacts facts;
    facts.read = true;
    std::vector<DecodedDescriptor> decodedHere;
    if (decodedAlready == nullptr) decodedHere = decodeDeviceDescriptors(blocks);
    const std::vector<DecodedDescriptor>& decoded = decodedAlready != nullptr ? *decodedAlready : decodedHere;
    addConfigurations(decoded, facts);
    addCapabilities(decoded, facts);
    facts.shape = shapeOf(blocks.descriptors);
    facts.bosRead = blocks.bos.has_value();
    facts.hasQualifier = blocks.deviceQualifier && rawByte(*blocks.deviceQualifier, 1) == 6;
    if (blocks.deviceStatus && !blocks.deviceStatus->empty())
        facts.selfPoweredNow = (rawByte(*blocks.deviceStatus, 0) & 1) != 0;
    // bHubContrCurrent: mA for a USB 2.0 hub, units of 4 mA for a SuperSpeed one.
    if (blocks.hubDescriptor && blocks.hubDescriptor->size() > 6)
        facts.hubControllerMilliamps = rawByte(*blocks.hubDescriptor, 6) * (blocks.superSpeedHub ? 4u : 1u);
    facts.hubPortStatus = blocks.hubPortStatus;
    facts.needsAccess = blocks.needsAccess;
    return facts;
}

}  // namespace

ScanFacts gatherScanFacts() {
    ScanFacts facts;
    facts.systemDetails = platformGivesDetails();
    facts.nodes.reserve(static_cast<std::size_t>(nodeCount()));
    for (std::int32_t number = 0; number < nodeCount(); ++number) {
        NodeFacts node(number, placeOfNode(number));
        if (facts.systemDetails) addDetails(node);
        const NodeKind kind = node.place.kind;
        if (kind == NodeKind::controller || sitsOnPort(kind)) {
            if (const DescriptorBlocks* blocks = descriptorBlocksOfNode(number)) {
                node.device = deviceFactsOf(*blocks, decodedBlocksOfNode(number));
                // A controller's speed is its root hub's.
                if (kind == NodeKind::controller && !blocks->speed.empty())
                    node.speedMbps = std::strtod(blocks->speed.c_str(), nullptr);
            }
        }
        facts.nodes.push_back(std::move(node));
    }
    linkNodes(facts);
    return facts;
}

const NodeFacts* factsOf(const ScanFacts& facts, std::int32_t node) {
    return node >= 0 && static_cast<std::size_t>(node) < facts.nodes.size()
               ? &facts.nodes[static_cast<std::size_t>(node)]
               : nullptr;
}

std::uint16_t bcdUsbOf(const NodePlace& place) {
    if (!place.hasDeviceDescriptor) return 0;
    return static_cast<std::uint16_t>(place.deviceDescriptor[2] | place.deviceDescriptor[3] << 8);
}

const ConfigurationFacts* configurationInUse(const NodeFacts& node) {
    const std::vector<ConfigurationFacts>& configurations = node.device.configurations;
    if (configurations.empty()) return nullptr;
    if (!node.activeConfiguration) return &configurations.front();
    for (const ConfigurationFacts& configuration : configurations)
        if (configuration.value == *node.activeConfiguration) return &configuration;
    return nullptr;
}

std::vector<const NodeFacts*> hubsAbove(const ScanFacts& facts, const NodeFacts& node) {
    std::vector<const NodeFacts*> hubs;
    // A chain of hubs is at most as long as the tree has nodes.
    for (const NodeFacts* at = factsOf(facts, node.hub);
         at != nullptr && at->place.kind == NodeKind::hub && hubs.size() < facts.nodes.size();
         at = factsOf(facts, at->hub))
        hubs.push_back(at);
    return hubs;
}

const NodeFacts* controllerOf(const ScanFacts& facts, const NodeFacts& node) {
    if (node.place.kind == NodeKind::controller) return &node;
    const std::vector<const NodeFacts*> hubs = hubsAbove(facts, node);
    const NodeFacts* top = factsOf(facts, hubs.empty() ? node.hub : hubs.back()->hub);
    return top != nullptr && top->place.kind == NodeKind::controller ? top : nullptr;
}

std::uint32_t rootPortOf(const ScanFacts& facts, const NodeFacts& node) {
    const std::vector<const NodeFacts*> hubs = hubsAbove(facts, node);
    return hubs.empty() ? node.place.port : hubs.back()->place.port;
}

bool runsAtSuperSpeed(const NodeFacts& node) { return node.speedMbps && *node.speedMbps >= 5000; }
