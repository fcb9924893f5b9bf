// Periodic bandwidth: the interrupt and isochronous endpoints of the
// settings in use, placed in the frames they share. High-speed and
// SuperSpeed devices share their bus's microframes; full- and low-speed
// devices share the frames of the transaction translator they reach the
// bus through (a high-speed hub's, one per port of a multi-TT hub), of a
// root port of a high-speed bus (which the controller translates itself),
// or of a full-speed bus.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>

#include "shell/checks/Checks.h"

namespace {

// A share from here on is worth a finding: nearly nothing is left for one
// more webcam or audio stream.
constexpr double crowdedShare = 0.8;

std::optional<LinkSpeed> linkSpeedOf(double mbps) {
    if (mbps == 1.5) return LinkSpeed::low;
    if (mbps == 12) return LinkSpeed::full;
    if (mbps == 480) return LinkSpeed::high;
    if (mbps == 5000) return LinkSpeed::super;
    if (mbps >= 10000) return LinkSpeed::superPlus;
    return std::nullopt;
}

// A full-speed frame for a low- or full-speed bus, else the bus's own.
LinkSpeed frameOf(LinkSpeed bus) { return bus == LinkSpeed::low ? LinkSpeed::full : bus; }

std::uint32_t exponentInterval(std::uint8_t interval) {
    return std::uint32_t{1} << (std::clamp<std::uint32_t>(interval, 1, 16) - 1);
}

// In the frames of the domain: a full-speed frame counts a low- or
// full-speed interrupt endpoint's bInterval as it stands; everything else
// is 2^(bInterval - 1) (micro)frames (USB 2.0 9.6.6, USB 3.2 9.6.6).
std::uint32_t intervalFrames(const EndpointFacts& endpoint, bool isochronous, LinkSpeed device) {
    const bool slow = device == LinkSpeed::low || device == LinkSpeed::full;
    if (slow && !isochronous) return std::max<std::uint32_t>(endpoint.interval, 1);
    return exponentInterval(endpoint.interval);
}

// SuperSpeed: the bytes an interval moves (the companions' BytesPerInterval)
// in packets of wMaxPacketSize; without them, bursts times Mult.
void addSuperSpeedPackets(const EndpointFacts& endpoint, bool isochronous, PeriodicEndpoint& periodic) {
    const std::uint32_t packet = std::max<std::uint32_t>(periodic.bytes, 1);
    if (endpoint.bytesPerInterval && *endpoint.bytesPerInterval > 0) {
        periodic.bytes = std::min(packet, *endpoint.bytesPerInterval);
        periodic.transactionsPerInterval = (*endpoint.bytesPerInterval + packet - 1) / packet;
        return;
    }
    const std::uint32_t bursts = isochronous ? (endpoint.companionAttributes & 3u) + 1 : 1;
    periodic.transactionsPerInterval = (endpoint.maxBurst.value_or(0) + 1u) * bursts;
}

std::optional<PeriodicEndpoint> periodicOf(const EndpointFacts& endpoint, LinkSpeed device) {
    const unsigned type = endpoint.attributes & 3u;
    if (type != 1 && type != 3) return std::nullopt;
    const bool isochronous = type == 1;
    PeriodicEndpoint periodic{device,
                              isochronous ? PeriodicKind::isochronous : PeriodicKind::interrupt,
                              (endpoint.address & 0x80u) != 0,
                              endpoint.maxPacketSize & 0x7FFu,
                              1,
                              intervalFrames(endpoint, isochronous, device)};
    // High speed: bits 12..11 are the transactions a microframe beyond the first.
    if (device == LinkSpeed::high)
        periodic.transactionsPerInterval = std::min((endpoint.maxPacketSize >> 11 & 3u) + 1, 3u);
    if (device == LinkSpeed::super || device == LinkSpeed::superPlus)
        addSuperSpeedPackets(endpoint, isochronous, periodic);
    return periodic;
}

// The settings in use: each interface's current alternate setting in the
// active configuration, as the kernel has them.
std::vector<PeriodicEndpoint> periodicEndpointsOf(const NodeFacts& node, LinkSpeed device) {
    std::vector<PeriodicEndpoint> endpoints;
    const ConfigurationFacts* configuration = node.activeConfiguration ? configurationInUse(node) : nullptr;
    if (configuration == nullptr) return endpoints;
    for (const InterfaceUse& interface : node.interfaces) {
        for (const SettingFacts& setting : configuration->settings) {
            if (setting.interfaceNumber != interface.number || setting.alternateSetting != interface.alternateSetting)
                continue;
            for (const EndpointFacts& endpoint : setting.endpoints)
                if (const std::optional<PeriodicEndpoint> periodic = periodicOf(endpoint, device))
                    endpoints.push_back(*periodic);
        }
    }
    return endpoints;
}

struct Domain {
    PeriodicLoad load;
    std::vector<PeriodicEndpoint> endpoints;
};

// Keyed by owner, then 0 for a bus or a single translator, or the port.
using Domains = std::map<std::pair<std::int32_t, std::uint32_t>, Domain>;

Domain& domainAt(Domains& domains, std::int32_t owner, std::uint32_t port, const std::string& name, LinkSpeed frame) {
    Domain& domain = domains[{owner, port}];
    if (domain.load.name.empty()) {
        domain.load.owner = owner;
        domain.load.name = name;
        domain.load.frame = frame;
    }
    return domain;
}

// A multi-TT hub (bDeviceProtocol 2) works with one translator a port once
// its interface's alternate setting 1 is chosen.
bool usesTranslatorPerPort(const NodeFacts& hub) {
    if (!hub.place.hasDeviceDescriptor || hub.place.deviceDescriptor[6] != 2) return false;
    for (const InterfaceUse& interface : hub.interfaces)
        if (interface.alternateSetting == 1u) return true;
    return false;
}

// Where a full- or low-speed device's transactions are timed; null when
// the tree does not say.
Domain* slowDomainOf(const ScanFacts& facts, const NodeFacts& node, Domains& domains) {
    const NodeFacts* below = &node;
    for (const NodeFacts* hub : hubsAbove(facts, node)) {
        if (hub->speedMbps == 480.0) {
            const bool perPort = usesTranslatorPerPort(*hub);
            const std::string name = "the transaction translator of " +
                                     (perPort ? "port " + std::to_string(below->place.port) + " of " : std::string()) +
                                     whereText(*hub);
            return &domainAt(domains, hub->node, perPort ? below->place.port : 0, name, LinkSpeed::full);
        }
        below = hub;
    }
    const NodeFacts* controller = controllerOf(facts, node);
    if (controller == nullptr || !controller->speedMbps) return nullptr;
    if (*controller->speedMbps <= 12) {
        const auto found = domains.find({controller->node, 0});
        return found == domains.end() ? nullptr : &found->second;
    }
    const std::uint32_t port = rootPortOf(facts, node);
    return &domainAt(domains, controller->node, port, busText(*controller) + ", port " + std::to_string(port),
                     LinkSpeed::full);
}

Domain* domainOf(const ScanFacts& facts, const NodeFacts& node, LinkSpeed device, Domains& domains) {
    if (device == LinkSpeed::low || device == LinkSpeed::full) return slowDomainOf(facts, node, domains);
    const NodeFacts* controller = controllerOf(facts, node);
    if (controller == nullptr) return nullptr;
    const auto found = domains.find({controller->node, 0});
    return found == domains.end() ? nullptr : &found->second;
}

void addDevice(const ScanFacts& facts, const NodeFacts& node, Domains& domains) {
    const std::optional<LinkSpeed> device = node.speedMbps ? linkSpeedOf(*node.speedMbps) : std::nullopt;
    Domain* domain = device ? domainOf(facts, node, *device, domains) : nullptr;
    if (domain == nullptr) return;
    if (!node.device.read) {
        domain->load.unread.push_back(whereText(node));
        return;
    }
    const std::vector<PeriodicEndpoint> endpoints = periodicEndpointsOf(node, *device);
    if (endpoints.empty()) return;
    domain->endpoints.insert(domain->endpoints.end(), endpoints.begin(), endpoints.end());
    domain->load.devices.push_back(whereText(node));
}

std::string percentText(double share) {
    char text[16];
    std::snprintf(text, sizeof text, "%.0f %%", share * 100);
    return text;
}

void addLoadFinding(const ScanFacts& facts, const PeriodicLoad& load, ScanChecks& checks) {
    if (load.share < crowdedShare) return;
    const NodeFacts& owner = *factsOf(facts, load.owner);
    const bool over = load.share > load.limit;
    const char* frame = load.frame == LinkSpeed::full ? "1 ms frame" : "125 us microframe";
    addFinding(checks, owner, over ? Severity::problem : Severity::warning, "bandwidth",
               "the periodic transfers of " + load.name + " reserve " + percentText(load.share) + " of its busiest " +
                   frame + " (USB allows " + percentText(load.limit) + ")",
               over ? "a device there gets less than it asks for: move a camera or audio device to another controller"
                    : "one more camera or audio device there will fail: give it another controller's port");
}

}  // namespace

void checkBandwidth(const ScanFacts& facts, ScanChecks& checks) {
    Domains domains;
    for (const NodeFacts& node : facts.nodes) {
        const std::optional<LinkSpeed> bus = node.speedMbps ? linkSpeedOf(*node.speedMbps) : std::nullopt;
        if (node.place.kind == NodeKind::controller && bus)
            domainAt(domains, node.node, 0, busText(node), frameOf(*bus));
    }
    for (const NodeFacts& node : facts.nodes)
        if (sitsOnPort(node.place.kind)) addDevice(facts, node, domains);
    for (auto& [key, domain] : domains) {
        PeriodicLoad& load = domain.load;
        load.endpoints = domain.endpoints.size();
        load.share = periodicShare(load.frame, domain.endpoints);
        load.limit = periodicLimit(load.frame);
        addLoadFinding(facts, load, checks);
        checks.loads.push_back(std::move(load));
    }
}
