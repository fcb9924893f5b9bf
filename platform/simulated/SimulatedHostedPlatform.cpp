// The simulated table's hosted half, for a machine file that holds what a
// hosted system answered (a capture's "hosted" section): each place's
// details and their conversion as the captured system gave them. Nothing
// else of a live system is there: no scan view, no device events, no note
// on access rights.
#include "platform/simulated/SimulatedMachine.h"
#include "platform/simulated/SimulatedPlatform.h"

namespace {

void noScanView() {}

bool simulatedNodeDetails(const NodePlace& place, NodeDetails* details) {
    const auto found = simulatedMachine.hosted.details.find(placeKey(place));
    if (found == simulatedMachine.hosted.details.end()) return false;
    *details = found->second;
    return true;
}

// The captured system's conversion where it differed from the text itself.
std::string simulatedReportText(const std::string& utf8) {
    const auto found = simulatedMachine.hosted.reportTexts.find(utf8);
    return found == simulatedMachine.hosted.reportTexts.end() ? utf8 : found->second;
}

int noDeviceEvents() { return -1; }
bool noDeviceChange(int) { return false; }
void closeNoEvents(int) {}
std::string noAccessNote() { return std::string(); }
std::string simulatedMissingIdListNote() { return simulatedMachine.hosted.missingIdListNote; }

// A file whose system gave no details gets the table without them:
// --details refuses it as any machine file.
constexpr HostedPlatformOps simulatedTable(bool withDetails) {
    return {
        .name = "simulated",
        .scanBegins = noScanView,
        .scanEnds = noScanView,
        .nodeDetails = withDetails ? simulatedNodeDetails : nullptr,
        .descriptorBlocks = nullptr,
        .deviceStrings = nullptr,
        .reportText = simulatedReportText,
        .openDeviceEvents = noDeviceEvents,
        .readDeviceEvents = noDeviceChange,
        .closeDeviceEvents = closeNoEvents,
        .accessNote = noAccessNote,
        .missingIdListNote = simulatedMissingIdListNote,
    };
}

const HostedPlatformOps simulatedHostedPlatform = simulatedTable(true);
const HostedPlatformOps simulatedHostedPlatformWithoutDetails = simulatedTable(false);

}  // namespace

const HostedPlatformOps* simulatedHostedPlatformOfMachine() {
    if (!simulatedMachine.hosted.given) return nullptr;
    return simulatedMachine.hosted.hasDetails ? &simulatedHostedPlatform : &simulatedHostedPlatformWithoutDetails;
}
