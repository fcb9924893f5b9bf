// The recording table's hosted half: passes every call to the hosted table
// in use and keeps the answers a replay needs, beside the platform table's.
#include <algorithm>

#include "platform/recording/Recording.h"
#include "platform/recording/RecordingPlatform.h"

namespace {

const HostedPlatformOps* inner = nullptr;

bool sameDetails(const NodeDetails& a, const NodeDetails& b);

bool sameField(const DetailField& a, const DetailField& b) {
    return a.key == b.key && a.label == b.label && a.json == b.json && a.shown == b.shown &&
           a.records.size() == b.records.size() &&
           std::equal(a.records.begin(), a.records.end(), b.records.begin(), sameDetails);
}

bool sameDetails(const NodeDetails& a, const NodeDetails& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), sameField);
}

void passScanBegins() { inner->scanBegins(); }
void passScanEnds() { inner->scanEnds(); }

// A place the system does not know is left out: the replay does not know it either.
bool recordNodeDetails(const NodePlace& place, NodeDetails* details) {
    if (!inner->nodeDetails(place, details)) return false;
    HostedRecording& hosted = activeRecording().hosted;
    const auto [entry, first] = hosted.details.try_emplace(placeKey(place), *details);
    if (!first && !sameDetails(entry->second, *details)) ++hosted.inexactAnswers;
    return true;
}

bool recordDescriptorBlocks(const NodePlace& place, DescriptorBlocks* blocks) {
    if (!inner->descriptorBlocks(place, blocks)) return false;
    HostedRecording& hosted = activeRecording().hosted;
    const auto [entry, first] = hosted.descriptorBlocks.try_emplace(placeKey(place), *blocks);
    if (!first && entry->second != *blocks) ++hosted.inexactAnswers;
    return true;
}

// Asked again, a device may name more strings: the answers add up.
bool recordDeviceStrings(const NodePlace& place, const std::vector<std::uint8_t>& indices,
                         std::map<std::uint8_t, std::string>* strings) {
    if (!inner->deviceStrings(place, indices, strings)) return false;
    HostedRecording& hosted = activeRecording().hosted;
    std::map<std::uint8_t, std::string>& kept = hosted.deviceStrings[placeKey(place)];
    for (const auto& [index, text] : *strings) {
        const auto [entry, first] = kept.try_emplace(index, text);
        if (!first && entry->second != text) ++hosted.inexactAnswers;
    }
    return true;
}

std::string recordReportText(const std::string& utf8) {
    std::string text = inner->reportText(utf8);
    if (text == utf8) return text;
    HostedRecording& hosted = activeRecording().hosted;
    const auto [entry, first] = hosted.reportTexts.try_emplace(utf8, text);
    if (!first && entry->second != text) ++hosted.inexactAnswers;
    return text;
}

std::string recordMissingIdListNote() {
    std::string note = inner->missingIdListNote();
    activeRecording().hosted.missingIdListNote = note;
    return note;
}

int passOpenDeviceEvents() { return inner->openDeviceEvents(); }
DeviceEvents passReadDeviceEvents(int events) { return inner->readDeviceEvents(events); }
void passCloseDeviceEvents(int events) { inner->closeDeviceEvents(events); }
std::string passAccessNote() { return inner->accessNote(); }

// The table in use: every optional call that the inner table has, kept.
HostedPlatformOps recordingTable;

HostedPlatformOps recordingTableOver(const HostedPlatformOps& below) {
    return {
        .name = "recording",
        .scanBegins = passScanBegins,
        .scanEnds = passScanEnds,
        .nodeDetails = below.nodeDetails != nullptr ? recordNodeDetails : nullptr,
        .descriptorBlocks = below.descriptorBlocks != nullptr ? recordDescriptorBlocks : nullptr,
        .deviceStrings = below.deviceStrings != nullptr ? recordDeviceStrings : nullptr,
        .reportText = recordReportText,
        .openDeviceEvents = passOpenDeviceEvents,
        .readDeviceEvents = passReadDeviceEvents,
        .closeDeviceEvents = passCloseDeviceEvents,
        .accessNote = passAccessNote,
        .missingIdListNote = recordMissingIdListNote,
    };
}

}  // namespace

const HostedPlatformOps* recordingHostedPlatformOver(const HostedPlatformOps* innerTable) {
    if (innerTable != &recordingTable) inner = innerTable;  // never over itself
    HostedRecording& hosted = activeRecording().hosted;
    hosted.recorded = inner != nullptr;
    hosted.givesDetails = inner != nullptr && inner->nodeDetails != nullptr;
    hosted.givesDescriptorBlocks = inner != nullptr && inner->descriptorBlocks != nullptr;
    if (inner == nullptr) return nullptr;
    recordingTable = recordingTableOver(*inner);
    return &recordingTable;
}
