// What a device says of itself that does not hold together: configurations
// whose wTotalLength disagrees with their bytes, a descriptor walk that
// cannot go on, string requests it refused; and where it stands: not
// authorized, or a hub deeper than USB allows (USB 2.0 4.1.1).
#include "shell/checks/Checks.h"

namespace {

// Five hubs at most between the computer and a device: seven tiers with
// the root hub's and the device's.
constexpr std::int32_t mostHubsInAChain = 5;
// ERROR_ACCESS_DENIED: the platform could not ask (the Linux port without
// write access), which says nothing of the device.
constexpr std::uint32_t accessDenied = 5;

void checkConfigurationLengths(const NodeFacts& node, ScanChecks& checks) {
    for (const ConfigurationSpan& span : node.device.shape.configurations) {
        if (span.totalLength == span.spanned) continue;
        addFinding(checks, node, Severity::warning, "total-length",
                   "configuration " + std::to_string(span.value) + " says wTotalLength " +
                       std::to_string(span.totalLength) + ", and its descriptors span " + std::to_string(span.spanned) +
                       " bytes",
                   span.spanned < span.totalLength
                       ? "the device sent less than its configuration announced: a firmware fault; its last "
                         "descriptors may be missing"
                       : "the configuration's length field is wrong: a firmware fault; a host may read less than is "
                         "there");
    }
}

void checkWalk(const NodeFacts& node, ScanChecks& checks) {
    const DescriptorShape& shape = node.device.shape;
    if (!shape.walkStopsAt) return;
    addFinding(
        checks, node, Severity::warning, "walk-ended",
        "the walk of its descriptors stops at byte " + std::to_string(*shape.walkStopsAt) + ": " + shape.walkStop,
        "a descriptor is malformed (a firmware fault): what follows it is not read");
}

void checkStrings(const NodeFacts& node, ScanChecks& checks) {
    const NodePlace& place = node.place;
    if (place.failedStringRequests == 0 || place.lastStringError == accessDenied) return;
    addFinding(checks, node, Severity::note, "strings",
               std::to_string(place.failedStringRequests) + " string request" +
                   (place.failedStringRequests == 1 ? "" : "s") + " failed (the last with error " +
                   std::to_string(place.lastStringError) + ")",
               "the device did not answer for its own strings: names may be missing from its report");
}

void checkAuthorized(const NodeFacts& node, ScanChecks& checks) {
    if (!node.authorized || *node.authorized) return;
    addFinding(checks, node, Severity::warning, "unauthorized",
               "the kernel has not authorized it: it stays unconfigured",
               "authorize it (its authorized file in sysfs), or ask why the system's USB policy refuses it");
}

void checkDepth(const NodeFacts& node, ScanChecks& checks) {
    if (node.place.kind != NodeKind::hub || node.place.hubDepth < mostHubsInAChain) return;
    addFinding(checks, node, Severity::problem, "too-deep",
               "it is hub " + std::to_string(node.place.hubDepth + 1) +
                   " of a chain: USB allows five between the computer and a device",
               "take a hub out of the chain, or plug this one in higher up");
}

}  // namespace

void checkDescriptors(const ScanFacts& facts, ScanChecks& checks) {
    for (const NodeFacts& node : facts.nodes) {
        if (!sitsOnPort(node.place.kind)) continue;
        checkConfigurationLengths(node, checks);
        checkWalk(node, checks);
        checkStrings(node, checks);
        checkAuthorized(node, checks);
        checkDepth(node, checks);
    }
}
