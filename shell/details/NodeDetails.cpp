#include "shell/details/NodeDetails.h"

#include <iterator>
#include <map>
#include <optional>

#include "model/NodeTable.h"
#include "platform/common/DetailValues.h"
#include "shell/details/DetailFields.h"

namespace {

struct ReadDetails {
    NodeDetails fields;
    std::optional<std::string> reportText;  // the fields as report lines, in the reports' character set, once asked
};

std::map<std::intptr_t, ReadDetails> detailsByNode;
bool available = false;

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
        fields.insert(fields.end(), std::make_move_iterator(known.begin()), std::make_move_iterator(known.end()));
    }
    return fields;
}

}  // namespace

bool platformGivesDetails() { return hostedPlatform != nullptr && hostedPlatform->nodeDetails != nullptr; }

void readDetailsOfNodes() {
    forgetDetailsOfNodes();
    if (!platformGivesDetails()) return;
    available = true;
    for (std::int32_t node = 0; node < nodeCount(); ++node) {
        const NodePlace& place = nodePlace(node);
        if (place.kind == NodeKind::none) continue;
        detailsByNode[node].fields = detailsAt(place);
    }
}

bool nodeDetailsAvailable() { return available; }

void forgetDetailsOfNodes() {
    detailsByNode.clear();
    available = false;
}

const NodeDetails& detailsOfNode(std::intptr_t node) {
    static const NodeDetails none;
    const auto found = detailsByNode.find(node);
    return found == detailsByNode.end() ? none : found->second.fields;
}

std::string deviceSpeedOfNode(std::intptr_t node) {
    for (const DetailField& field : detailsOfNode(node))
        if (field.key == "speed_mbps") return field.shown;
    return {};
}

// Made at the first call, so that a dump in JSON never makes them.
std::string detailsReportOfNode(std::intptr_t node) {
    const auto found = detailsByNode.find(node);
    if (found == detailsByNode.end()) return std::string();
    ReadDetails& read = found->second;
    if (!read.reportText) read.reportText = hostedPlatform->reportText(detailsReportText(read.fields));
    return *read.reportText;
}

std::string detailsJsonOfNode(std::intptr_t node) { return detailsJsonObject(detailsOfNode(node)); }
