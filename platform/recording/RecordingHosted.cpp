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
bool passReadDeviceEvents(int events) { return inner->readDeviceEvents(events); }
void passCloseDeviceEvents(int events) { inner->closeDeviceEvents(events); }
std::string passAccessNote() { return inner->accessNote(); }

// Two tables, since a system without details has none to record either.
constexpr HostedPlatformOps recordingTable(bool withDetails) {
    return {
        .name = "recording",
        .scanBegins = passScanBegins,
        .scanEnds = passScanEnds,
        .nodeDetails = withDetails ? recordNodeDetails : nullptr,
        .descriptorBlocks = nullptr,
        .deviceStrings = nullptr,
        .reportText = recordReportText,
        .openDeviceEvents = passOpenDeviceEvents,
        .readDeviceEvents = passReadDeviceEvents,
        .closeDeviceEvents = passCloseDeviceEvents,
        .accessNote = passAccessNote,
        .missingIdListNote = recordMissingIdListNote,
    };
}

const HostedPlatformOps recordingHostedPlatform = recordingTable(true);
const HostedPlatformOps recordingHostedPlatformWithoutDetails = recordingTable(false);

bool isRecordingTable(const HostedPlatformOps* table) {
    return table == &recordingHostedPlatform || table == &recordingHostedPlatformWithoutDetails;
}

}  // namespace

const HostedPlatformOps* recordingHostedPlatformOver(const HostedPlatformOps* innerTable) {
    if (!isRecordingTable(innerTable)) inner = innerTable;  // never over itself
    HostedRecording& hosted = activeRecording().hosted;
    hosted.recorded = inner != nullptr;
    hosted.givesDetails = inner != nullptr && inner->nodeDetails != nullptr;
    if (inner == nullptr) return nullptr;
    return hosted.givesDetails ? &recordingHostedPlatform : &recordingHostedPlatformWithoutDetails;
}
