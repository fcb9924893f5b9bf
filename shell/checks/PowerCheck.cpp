// Power: what each device's configuration asks of the bus (bMaxPower)
// beside what its port gives, and what the devices below a bus-powered hub
// ask together beside what the hub itself gets (USB 2.0 7.2.1 and 11.13,
// USB 3.2 9.2.5).
#include "shell/checks/Checks.h"

namespace {

constexpr std::uint8_t selfPoweredBit = 0x40;

// A device that takes nothing from the bus (bMaxPower 0) is left alone.
std::optional<std::uint32_t> askedMilliamps(const NodeFacts& node) {
    const ConfigurationFacts* configuration = configurationInUse(node);
    if (configuration == nullptr || !node.speedMbps || configuration->maxPower == 0) return std::nullopt;
    // Units of 2 mA, of 8 mA when the device operates at SuperSpeed.
    return configuration->maxPower * (runsAtSuperSpeed(node) ? 8u : 2u);
}

// The hub's own power now (GET_STATUS), else what its configuration says.
std::optional<bool> selfPowered(const NodeFacts& hub) {
    if (hub.device.selfPoweredNow) return hub.device.selfPoweredNow;
    const ConfigurationFacts* configuration = configurationInUse(hub);
    if (configuration == nullptr) return std::nullopt;
    return (configuration->attributes & selfPoweredBit) != 0;
}

struct PortBudget {
    std::uint32_t milliamps = 0;
    std::string port;  // "a port of bus-powered hub 1-4", "a USB 2 port of bus 1"
};

// A root port or a self-powered hub's gives 500 mA (USB 2) or 900 mA
// (SuperSpeed), a bus-powered hub's one unit load: 100 mA, or 150 mA.
std::optional<PortBudget> budgetOf(const ScanFacts& facts, const NodeFacts& node) {
    const NodeFacts* above = factsOf(facts, node.hub);
    if (above == nullptr) return std::nullopt;
    const bool super = runsAtSuperSpeed(node);
    const char* kind = super ? "a SuperSpeed port of " : "a USB 2 port of ";
    if (above->place.kind == NodeKind::controller) return PortBudget{super ? 900u : 500u, kind + busText(*above)};
    const std::optional<bool> self = selfPowered(*above);
    if (!self) return std::nullopt;
    if (*self) return PortBudget{super ? 900u : 500u, kind + std::string("self-powered hub ") + whereText(*above)};
    return PortBudget{super ? 150u : 100u, kind + std::string("bus-powered hub ") + whereText(*above)};
}

std::string milliampsText(std::uint32_t milliamps) { return std::to_string(milliamps) + " mA"; }

void checkDevicePower(const ScanFacts& facts, const NodeFacts& node, ScanChecks& checks) {
    const std::optional<std::uint32_t> asked = askedMilliamps(node);
    const std::optional<PortBudget> budget = budgetOf(facts, node);
    if (!asked || !budget || *asked <= budget->milliamps) return;
    const ConfigurationFacts& configuration = *configurationInUse(node);
    const std::string which = "configuration " + std::to_string(configuration.value);
    const std::string asks =
        node.activeConfiguration ? "its " + which + " asks " : "it is not configured: its " + which + " asks ";
    addFinding(
        checks, node, Severity::problem, "power",
        asks + milliampsText(*asked) + " (bMaxPower); " + budget->port + " gives " + milliampsText(budget->milliamps),
        "plug it into a port of the computer or of a hub with its own power supply");
}

// The devices below a bus-powered hub share what its own port gives it,
// less what the hub's controller takes (bHubContrCurrent, where known).
void checkHubPower(const ScanFacts& facts, const NodeFacts& hub, ScanChecks& checks) {
    const std::optional<bool> self = selfPowered(hub);
    const std::optional<PortBudget> budget = budgetOf(facts, hub);
    if (!self || *self || !budget) return;
    std::uint32_t asked = 0;
    std::vector<std::string> devices;
    for (const NodeFacts& port : facts.nodes) {
        const NodeFacts* child =
            port.place.kind == NodeKind::port && port.hub == hub.node ? factsOf(facts, port.onPort) : nullptr;
        const std::optional<std::uint32_t> childAsks = child == nullptr ? std::nullopt : askedMilliamps(*child);
        if (!childAsks) continue;
        asked += *childAsks;
        devices.push_back(whereText(*child));
    }
    const std::uint32_t own = hub.device.hubControllerMilliamps.value_or(0);
    const std::uint32_t left = budget->milliamps > own ? budget->milliamps - own : 0;
    if (asked <= left) return;
    std::string has = "as a bus-powered hub it has the " + milliampsText(budget->milliamps) + " of " + budget->port;
    if (own > 0) has += ", less " + milliampsText(own) + " for itself";
    addFinding(checks, hub, Severity::problem, "hub-power",
               "its devices " + joinedNames(devices) + " ask " + milliampsText(asked) + " together; " + has,
               "give the hub its own power supply, or move a device to a port of the computer");
}

}  // namespace

void checkPower(const ScanFacts& facts, ScanChecks& checks) {
    for (const NodeFacts& node : facts.nodes) {
        if (!sitsOnPort(node.place.kind)) continue;
        checkDevicePower(facts, node, checks);
        if (node.place.kind == NodeKind::hub) checkHubPower(facts, node, checks);
    }
}
