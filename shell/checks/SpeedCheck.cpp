// Slower than it can run: what the device offers (its BOS, its device
// qualifier) beside the speed it runs at, and the likely cause from the tree.
#include <algorithm>

#include "shell/checks/Checks.h"

namespace {

constexpr double fullSpeed = 12, highSpeed = 480, superSpeed = 5000, superSpeedPlus = 10000;

struct Offer {
    double speed = 0;  // 0: nothing faster offered
    std::string said;  // "its BOS says it can run at 5 Gb/s (SuperSpeed)"
};

Offer offerOf(const NodeFacts& node, double runs) {
    const DeviceFacts& device = node.device;
    if (runs <= highSpeed && device.offersSuperSpeedPlus)
        return {superSpeedPlus, "its BOS says it can run at 10 Gb/s or more (SuperSpeedPlus)"};
    if (runs <= highSpeed && device.offersSuperSpeed)
        return {superSpeed, "its BOS says it can run at 5 Gb/s (SuperSpeed)"};
    if (runs < superSpeedPlus && runs >= superSpeed && device.offersSuperSpeedPlus)
        return {superSpeedPlus, "its BOS says it can run at 10 Gb/s or more (SuperSpeedPlus)"};
    if (runs <= fullSpeed && device.hasQualifier)
        return {highSpeed, "its device qualifier says it can run at 480 Mb/s (high speed)"};
    return {};
}

bool needsAccessTo(const NodeFacts& node, const char* block) {
    const std::vector<std::string>& names = node.device.needsAccess;
    return std::find(names.begin(), names.end(), block) != names.end();
}

// The blocks that would have told, and were withheld.
std::vector<std::string> withheldBlocks(const NodeFacts& node, double runs) {
    std::vector<std::string> withheld;
    const std::uint16_t bcdUsb = bcdUsbOf(node.place);
    // A BOS from bcdUSB 2.01 on, a device qualifier from 2.00 on.
    if (runs < superSpeedPlus && bcdUsb >= 0x0201 && !node.device.bosRead && needsAccessTo(node, "BOS"))
        withheld.push_back("BOS");
    if (runs <= fullSpeed && bcdUsb >= 0x0200 && !node.device.hasQualifier && needsAccessTo(node, "Device Qualifier"))
        withheld.push_back("Device Qualifier");
    return withheld;
}

// The same chain of ports on the controller's other bus: "2-4.1" for "1-4.1".
std::string chainOf(const std::string& portPath) {
    const std::size_t dash = portPath.find('-');
    return dash == std::string::npos ? std::string() : portPath.substr(dash);
}

// The other buses of the node's controller (the two of an xHCI controller).
std::vector<const NodeFacts*> siblingBuses(const ScanFacts& facts, const NodeFacts& controller) {
    std::vector<const NodeFacts*> buses;
    for (const NodeFacts& node : facts.nodes)
        if (node.place.kind == NodeKind::controller && node.node != controller.node &&
            !controller.controllerFunction.empty() && node.controllerFunction == controller.controllerFunction)
            buses.push_back(&node);
    return buses;
}

const NodeFacts* superSpeedBusBeside(const ScanFacts& facts, const NodeFacts& controller) {
    for (const NodeFacts* bus : siblingBuses(facts, controller))
        if (runsAtSuperSpeed(*bus)) return bus;
    return nullptr;
}

// A USB 3 hub is two hubs: its USB 2 half on the high-speed bus, its
// SuperSpeed half at the same ports of the controller's SuperSpeed bus.
bool hasSuperSpeedHalf(const ScanFacts& facts, const NodeFacts& hub) {
    const NodeFacts* controller = controllerOf(facts, hub);
    const NodeFacts* superBus = controller == nullptr ? nullptr : superSpeedBusBeside(facts, *controller);
    if (superBus == nullptr || chainOf(hub.portPath).empty()) return false;
    for (const NodeFacts& node : facts.nodes)
        if (node.place.kind == NodeKind::hub && runsAtSuperSpeed(node) && controllerOf(facts, node) == superBus &&
            chainOf(node.portPath) == chainOf(hub.portPath))
            return true;
    return false;
}

bool hasPortNumbered(const ScanFacts& facts, const NodeFacts& controller, std::uint32_t port) {
    for (const NodeFacts& node : facts.nodes)
        if (node.place.kind == NodeKind::port && node.hub == controller.node && node.place.port == port) return true;
    return false;
}

// The first thing on the path that cannot run as fast as the device offers.
std::string slowerHint(const ScanFacts& facts, const NodeFacts& node, double offered) {
    for (const NodeFacts* hub : hubsAbove(facts, node)) {
        if (!hub->speedMbps || *hub->speedMbps >= offered) continue;
        if (offered >= superSpeed && *hub->speedMbps <= highSpeed && hasSuperSpeedHalf(facts, *hub)) continue;
        return "hub " + whereText(*hub) + " on its path runs at " + speedText(*hub->speedMbps) +
               ": plug the device in above it, or into a faster hub";
    }
    const NodeFacts* controller = controllerOf(facts, node);
    if (controller == nullptr || !controller->speedMbps) return "check the cable and the port";
    const std::string bus = busText(*controller);
    const double busSpeed = *controller->speedMbps;
    if (offered >= superSpeed && busSpeed <= highSpeed) {
        const NodeFacts* superBus = superSpeedBusBeside(facts, *controller);
        if (superBus == nullptr)
            return "the controller of " + bus + " has no SuperSpeed bus: use a SuperSpeed port of the computer";
        const std::uint32_t port = rootPortOf(facts, node);
        if (port != 0 && !hasPortNumbered(facts, *superBus, port))
            return "port " + std::to_string(port) + " of " + bus + " has no SuperSpeed port of that number on " +
                   busText(*superBus) + ": it is a USB 2 connector; use a SuperSpeed one";
        return "the SuperSpeed wires are missing on the way: a cable with USB 2 wires only (many USB-C cables), a "
               "USB 2 extension, or a worn plug; try another cable";
    }
    if (busSpeed < offered)
        return bus + " runs at " + speedText(busSpeed) + " at most: plug the device into a faster controller's port";
    return "the cable or the port did not carry the faster signalling: try another cable or port";
}

void checkSpeed(const ScanFacts& facts, const NodeFacts& node, ScanChecks& checks) {
    if (!sitsOnPort(node.place.kind) || !node.speedMbps || !node.device.read) return;
    const double runs = *node.speedMbps;
    const Offer offer = offerOf(node, runs);
    // The USB 2 half of a USB 3 hub runs at high speed beside its other half.
    if (offer.speed >= superSpeed && runs <= highSpeed && node.place.kind == NodeKind::hub &&
        hasSuperSpeedHalf(facts, node))
        return;
    if (offer.speed > 0) {
        // Below SuperSpeed, any SuperSpeed path would be faster.
        const double wanted = runs <= highSpeed ? std::min(offer.speed, superSpeed) : offer.speed;
        addFinding(checks, node, Severity::problem, "slower", "runs at " + speedText(runs) + "; " + offer.said,
                   slowerHint(facts, node, wanted));
        return;
    }
    const std::vector<std::string> withheld = withheldBlocks(node, runs);
    if (!withheld.empty())
        checks.skipped.push_back({node.node, "slower",
                                  joinedNames(withheld) + (withheld.size() == 1 ? " needs" : " need") +
                                      " write access to usbfs (/dev/bus/usb)"});
}

}  // namespace

void checkSpeeds(const ScanFacts& facts, ScanChecks& checks) {
    for (const NodeFacts& node : facts.nodes) checkSpeed(facts, node, checks);
}
