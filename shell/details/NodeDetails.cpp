#include "shell/details/NodeDetails.h"

#include <map>

#include "model/NodeTable.h"
#include "platform/common/DetailValues.h"
#include "shell/details/DetailFields.h"

namespace {

struct ReadDetails {
    NodeDetails fields;
    std::string reportText;  // the fields as report lines, in the reports' character set
};

std::map<std::intptr_t, ReadDetails> detailsByNode;
bool readAll = false;  // every node's, while the platform that read them may be gone

const char* kindName(NodeKind kind) {
    switch (kind) {
        case NodeKind::computer: return "computer";
        case NodeKind::controller: return "controller";
        case NodeKind::port: return "port";
        case NodeKind::device: return "device";
        case NodeKind::hub: return "hub";
        case NodeKind::none: break;
    }
    return "";
}

NodeDetails detailsAt(const NodePlace& place) {
    NodeDetails fields{textField("kind", "Kind", kindName(place.kind))};
    NodeDetails known;
    if (place.kind != NodeKind::computer && hostedPlatform->nodeDetails(place, &known)) {
        nameInterfaceClasses(known);
        fields.insert(fields.end(), known.begin(), known.end());
    }
    return fields;
}

// The node's details as read now, or null where none can be read.
const ReadDetails* readDetailsOf(std::intptr_t node) {
    if (const auto found = detailsByNode.find(node); found != detailsByNode.end()) return &found->second;
    if (readAll || hostedPlatform == nullptr || hostedPlatform->nodeDetails == nullptr || node < 0 ||
        node >= nodeCount())
        return nullptr;
    const NodePlace& place = nodePlace(static_cast<std::int32_t>(node));
    if (place.kind == NodeKind::none) return nullptr;
    ReadDetails& read = detailsByNode[node];
    read.fields = detailsAt(place);
    read.reportText = hostedPlatform->reportText(detailsReportText(read.fields));
    return &read;
}

}  // namespace

bool platformGivesDetails() { return hostedPlatform != nullptr && hostedPlatform->nodeDetails != nullptr; }

void readDetailsOfNodes() {
    forgetDetailsOfNodes();
    if (!platformGivesDetails()) return;
    for (std::int32_t node = 0; node < nodeCount(); ++node) readDetailsOf(node);
    readAll = true;
}

bool nodeDetailsAvailable() { return readAll || platformGivesDetails(); }

void forgetDetailsOfNodes() {
    detailsByNode.clear();
    readAll = false;
}

const NodeDetails& detailsOfNode(std::intptr_t node) {
    static const NodeDetails none;
    const ReadDetails* read = readDetailsOf(node);
    return read == nullptr ? none : read->fields;
}

std::string detailOfNode(std::intptr_t node, const std::string& key) {
    for (const DetailField& field : detailsOfNode(node))
        if (field.key == key) return field.shown;
    return {};
}

std::string deviceSpeedOfNode(std::intptr_t node) { return detailOfNode(node, "speed_mbps"); }

std::string detailsReportOfNode(std::intptr_t node) {
    const ReadDetails* read = readDetailsOf(node);
    return read == nullptr ? std::string() : read->reportText;
}

std::string detailsJsonOfNode(std::intptr_t node) { return detailsJsonObject(detailsOfNode(node)); }
