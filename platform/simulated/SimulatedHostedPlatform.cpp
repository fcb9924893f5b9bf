// The simulated table's hosted half, for a machine file that holds what a
// hosted system answered (a capture's "hosted" section): each place's
// details, their conversion, its raw descriptor blocks and the strings its
// device gave, as the captured system gave them. Nothing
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

bool simulatedDescriptorBlocks(const NodePlace& place, DescriptorBlocks* blocks) {
    const auto found = simulatedMachine.hosted.descriptorBlocks.find(placeKey(place));
    if (found == simulatedMachine.hosted.descriptorBlocks.end()) return false;
    *blocks = found->second;
    return true;
}

// Only what the device answered then: a place whose system could not ask
// has none, and an index it was not asked for stays unanswered.
bool simulatedDeviceStrings(const NodePlace& place, const std::vector<std::uint8_t>& indices,
                            std::map<std::uint8_t, std::string>* strings) {
    const auto found = simulatedMachine.hosted.deviceStrings.find(placeKey(place));
    if (found == simulatedMachine.hosted.deviceStrings.end()) return false;
    for (const std::uint8_t index : indices)
        if (const auto text = found->second.find(index); text != found->second.end()) (*strings)[index] = text->second;
    return true;
}

// The captured system's conversion where it differed from the text itself.
std::string simulatedReportText(const std::string& utf8) {
    const auto found = simulatedMachine.hosted.reportTexts.find(utf8);
    return found == simulatedMachine.hosted.reportTexts.end() ? utf8 : found->second;
}

int noDeviceEvents() { return -1; }
DeviceEvents noDeviceChange(int) { return DeviceEvents::none; }
void closeNoEvents(int) {}
std::string noAccessNote() { return std::string(); }
std::string simulatedMissingIdListNote() { return simulatedMachine.hosted.missingIdListNote; }

// What the file's system did not give stays null: --details refuses a file
// without details as any machine file, and a file without blocks shows no
// decoded view.
HostedPlatformOps simulatedTable;

HostedPlatformOps simulatedTableOf(const SimulatedHosted& hosted) {
    return {
        .name = "simulated",
        .scanBegins = noScanView,
        .scanEnds = noScanView,
        .nodeDetails = hosted.hasDetails ? simulatedNodeDetails : nullptr,
        .descriptorBlocks = hosted.hasDescriptorBlocks ? simulatedDescriptorBlocks : nullptr,
        .deviceStrings = hosted.hasDescriptorBlocks ? simulatedDeviceStrings : nullptr,
        .reportText = simulatedReportText,
        .openDeviceEvents = noDeviceEvents,
        .readDeviceEvents = noDeviceChange,
        .closeDeviceEvents = closeNoEvents,
        .accessNote = noAccessNote,
        .missingIdListNote = simulatedMissingIdListNote,
    };
}

}  // namespace

const HostedPlatformOps* simulatedHostedPlatformOfMachine() {
    if (!simulatedMachine.hosted.given) return nullptr;
    simulatedTable = simulatedTableOf(simulatedMachine.hosted);
    return &simulatedTable;
}
