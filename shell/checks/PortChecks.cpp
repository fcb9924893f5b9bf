// A port's own troubles: the over-currents the kernel counted, the one its
// hub reports now, and the connection statuses a Windows hub driver gives
// (USB_CONNECTION_STATUS), which the scan recorded on every platform.
#include "shell/checks/Checks.h"

namespace {

struct ConnectionStatusRule {
    std::uint32_t status;
    const char* code;
    const char* finding;
    const char* hint;
};

constexpr ConnectionStatusRule connectionStatusRules[] = {
    {2, "port-enumeration", "the device on it failed enumeration (connection status 2)",
     "plug it in again, or try another cable or port; the device may be faulty"},
    {3, "port-failure", "the device on it had a general failure (connection status 3)",
     "plug it in again, or try another port; the device may be faulty"},
    {4, "port-overcurrent", "the device on it caused an over-current (connection status 4)",
     "unplug it: it drew too much current, or it or its cable has a short"},
    {5, "port-power", "there is not enough power for the device on it (connection status 5)",
     "plug it into a port of the computer or of a hub with its own power supply"},
    {6, "port-bandwidth", "there is not enough bandwidth for the device on it (connection status 6)",
     "move it, or another streaming device, to another controller's port"},
    {7, "port-nesting", "the hub on it is nested too deeply (connection status 7)",
     "take a hub out of the chain: USB allows five hubs between the computer and a device"},
};

constexpr std::uint32_t overCurrentStatusBit = 0x0008;  // wPortStatus, USB 2.0 and 3.2 alike

void checkConnectionStatus(const NodeFacts& port, ScanChecks& checks) {
    if (!port.place.hasConnectionStatus) return;
    for (const ConnectionStatusRule& rule : connectionStatusRules)
        if (rule.status == port.place.connectionStatus)
            addFinding(checks, port, Severity::problem, rule.code, rule.finding, rule.hint);
}

void checkOverCurrent(const ScanFacts& facts, const NodeFacts& port, ScanChecks& checks) {
    const NodeFacts* hub = factsOf(facts, port.hub);
    const std::vector<std::uint32_t>* status = hub == nullptr ? nullptr : &hub->device.hubPortStatus;
    if (status != nullptr && port.place.port >= 1 && port.place.port <= status->size() &&
        ((*status)[port.place.port - 1] & overCurrentStatusBit) != 0) {
        addFinding(checks, port, Severity::problem, "over-current-now", "its hub reports an over-current on it now",
                   "unplug what is on it: a device or cable that draws too much current or has a short");
        return;
    }
    if (port.overCurrentCount && *port.overCurrentCount > 0)
        addFinding(checks, port, Severity::warning, "over-current",
                   "the kernel has counted " + std::to_string(*port.overCurrentCount) + " over-current condition" +
                       (*port.overCurrentCount == 1 ? "" : "s") + " on it since the system started",
                   "a device or cable on it drew too much current or has a short: check them, and what is on it now");
}

}  // namespace

void checkPorts(const ScanFacts& facts, ScanChecks& checks) {
    for (const NodeFacts& node : facts.nodes) {
        if (node.place.kind != NodeKind::port) continue;
        checkConnectionStatus(node, checks);
        checkOverCurrent(facts, node, checks);
    }
}
