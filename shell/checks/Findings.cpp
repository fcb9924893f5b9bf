#include "shell/checks/Findings.h"

#include <algorithm>
#include <cstdio>

#include "shell/checks/Checks.h"

namespace {

ScanChecks lastChecks;
std::uint64_t generation = 0;

using Check = void (*)(const ScanFacts&, ScanChecks&);

// In the order a reader looks for them: how the device runs, what drives
// it, what feeds it, its port, the bus it shares, what it says of itself.
constexpr Check everyCheck[] = {checkSpeeds, checkDrivers, checkPower, checkPorts, checkBandwidth, checkDescriptors};

// Where the system gives no port path (Windows, a simulated machine): the
// controller's path and the port numbers down to the node, "HCD0-1.4".
std::string scanPortPath(const ScanFacts& facts, const NodeFacts& node) {
    const NodeFacts* controller = controllerOf(facts, node);
    if (controller == nullptr) return {};
    std::string name = controller->place.devicePath;
    if (name.rfind("\\\\.\\", 0) == 0) name.erase(0, 4);
    if (&node == controller) return name;
    std::vector<const NodeFacts*> hubs = hubsAbove(facts, node);
    std::string ports;
    for (auto at = hubs.rbegin(); at != hubs.rend(); ++at) ports += std::to_string((*at)->place.port) + ".";
    return name + "-" + ports + std::to_string(node.place.port);
}

std::string plural(std::size_t count, const char* word) {
    return std::to_string(count) + " " + word + (count == 1 ? "" : "s");
}

}  // namespace

ScanChecks checkScan(const ScanFacts& facts) {
    ScanChecks checks;
    checks.systemDetails = facts.systemDetails;
    for (const Check check : everyCheck) check(facts, checks);
    // The paths of the nodes the results name, which their texts show.
    checks.portPaths.resize(facts.nodes.size());
    auto namePath = [&](std::int32_t number) {
        const NodeFacts* node = factsOf(facts, number);
        if (node != nullptr && checks.portPaths[static_cast<std::size_t>(number)].empty())
            checks.portPaths[static_cast<std::size_t>(number)] =
                node->portPath.empty() ? scanPortPath(facts, *node) : node->portPath;
    };
    for (const Finding& finding : checks.findings) namePath(finding.node);
    for (const SkippedCheck& skipped : checks.skipped) namePath(skipped.node);
    for (const PeriodicLoad& load : checks.loads) namePath(load.owner);
    std::stable_sort(checks.findings.begin(), checks.findings.end(), [](const Finding& a, const Finding& b) {
        return a.node != b.node ? a.node < b.node : a.severity < b.severity;
    });
    return checks;
}

void checkNodesOfScan() {
    lastChecks = checkScan(gatherScanFacts());
    ++generation;
}

void forgetChecks() {
    lastChecks = ScanChecks{};
    ++generation;
}

const ScanChecks& checksOfScan() { return lastChecks; }

std::uint64_t checksGeneration() { return generation; }

std::vector<const Finding*> findingsOfNode(std::intptr_t node) {
    std::vector<const Finding*> found;
    const auto first =
        std::lower_bound(lastChecks.findings.begin(), lastChecks.findings.end(), node,
                         [](const Finding& finding, std::intptr_t number) { return finding.node < number; });
    for (auto at = first; at != lastChecks.findings.end() && at->node == node; ++at) found.push_back(&*at);
    return found;
}

bool nodeHasFinding(std::intptr_t node) { return !findingsOfNode(node).empty(); }

Severity worstSeverityOfNode(std::intptr_t node) {
    const std::vector<const Finding*> found = findingsOfNode(node);
    return found.empty() ? Severity::note : found.front()->severity;
}

std::string findingsCountText() {
    std::size_t counts[3] = {0, 0, 0};
    for (const Finding& finding : lastChecks.findings) ++counts[static_cast<std::size_t>(finding.severity)];
    std::string text;
    for (const Severity severity : {Severity::problem, Severity::warning, Severity::note}) {
        const std::size_t count = counts[static_cast<std::size_t>(severity)];
        if (count == 0) continue;
        text += (text.empty() ? "" : ", ") + plural(count, severityName(severity));
    }
    return text;
}

const char* severityName(Severity severity) {
    switch (severity) {
        case Severity::problem: return "problem";
        case Severity::warning: return "warning";
        case Severity::note: break;
    }
    return "note";
}

std::string portPathOfNode(std::intptr_t node) {
    if (node < 0 || static_cast<std::size_t>(node) >= lastChecks.portPaths.size()) return {};
    return lastChecks.portPaths[static_cast<std::size_t>(node)];
}

void addFinding(ScanChecks& checks, const NodeFacts& node, Severity severity, const char* code, std::string finding,
                std::string hint) {
    checks.findings.push_back(Finding{node.node, severity, code, std::move(finding), std::move(hint)});
}

std::string speedText(double mbps) {
    char text[32];
    if (mbps >= 1000)
        std::snprintf(text, sizeof text, "%g Gb/s", mbps / 1000);
    else
        std::snprintf(text, sizeof text, "%g Mb/s", mbps);
    return text;
}

std::string whereText(const NodeFacts& node) {
    return node.portPath.empty() ? "node " + std::to_string(node.node) : node.portPath;
}

std::string busText(const NodeFacts& controller) {
    return controller.bus ? "bus " + std::to_string(*controller.bus) : whereText(controller);
}
