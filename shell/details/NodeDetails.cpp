#include "shell/details/NodeDetails.h"

#include <iterator>
#include <map>
#include <optional>

#include "model/NodeTable.h"
#include "platform/common/DetailValues.h"
#include "shell/details/DetailFields.h"
#include "shell/details/NodeDescriptors.h"

namespace {

struct ReadDetails {
    NodeDetails fields;
    // The fields as report lines, in the reports' character set: made when
    // first asked, so that a dump in JSON never makes them.
    std::optional<std::string> reportText;
    // The raw blocks, read once for the decoded view and the checks alike.
    bool blocksRead = false;
    bool hasBlocks = false;
    DescriptorBlocks blocks;
    // Read only when the text or the JSON is asked for: a tree that shows
    // each device's speed needs the fields alone, and no control request.
    bool descriptorsRead = false;
    DecodedView descriptors;
    std::optional<std::string> descriptorsText;  // in the reports' character set, once asked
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
        fields.insert(fields.end(), std::make_move_iterator(known.begin()), std::make_move_iterator(known.end()));
    }
    return fields;
}

// The node's details as read now, or null where none can be read.
ReadDetails* readDetailsOf(std::intptr_t node) {
    if (const auto found = detailsByNode.find(node); found != detailsByNode.end()) return &found->second;
    if (readAll || hostedPlatform == nullptr || hostedPlatform->nodeDetails == nullptr || node < 0 ||
        node >= nodeCount())
        return nullptr;
    const NodePlace& place = nodePlace(static_cast<std::int32_t>(node));
    if (place.kind == NodeKind::none) return nullptr;
    ReadDetails& read = detailsByNode[node];
    read.fields = detailsAt(place);
    return &read;
}

// The same with the node's raw descriptor blocks, read when first asked for.
ReadDetails* readDetailsWithBlocksOf(std::intptr_t node) {
    ReadDetails* read = readDetailsOf(node);
    if (read == nullptr || read->blocksRead || readAll) return read;
    read->blocksRead = true;
    read->hasBlocks = readDescriptorBlocksAt(nodePlace(static_cast<std::int32_t>(node)), &read->blocks);
    return read;
}

// The same with the node's decoded descriptors, read when first asked for.
ReadDetails* readDetailsWithDescriptorsOf(std::intptr_t node) {
    ReadDetails* read = readDetailsWithBlocksOf(node);
    if (read == nullptr || read->descriptorsRead || readAll) return read;
    read->descriptorsRead = true;
    if (read->hasBlocks) read->descriptors = decodedViewOf(nodePlace(static_cast<std::int32_t>(node)), read->blocks);
    return read;
}

}  // namespace

bool platformGivesDetails() { return hostedPlatform != nullptr && hostedPlatform->nodeDetails != nullptr; }

void readDetailsOfNodes() {
    forgetDetailsOfNodes();
    if (!platformGivesDetails()) return;
    for (std::int32_t node = 0; node < nodeCount(); ++node) readDetailsWithDescriptorsOf(node);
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

const DescriptorBlocks* descriptorBlocksOfNode(std::intptr_t node) {
    const ReadDetails* read = readDetailsWithBlocksOf(node);
    return read != nullptr && read->hasBlocks ? &read->blocks : nullptr;
}

const std::vector<DecodedDescriptor>* decodedBlocksOfNode(std::intptr_t node) {
    const auto found = detailsByNode.find(node);
    if (found == detailsByNode.end() || !found->second.descriptorsRead || !found->second.hasBlocks) return nullptr;
    const DecodedView& view = found->second.descriptors;
    return view.decodedAsRead ? &*view.decodedAsRead : &view.decoded;
}

const DetailField* detailOfNode(std::intptr_t node, const std::string& key) {
    for (const DetailField& field : detailsOfNode(node))
        if (field.key == key) return &field;
    return nullptr;
}

std::string detailTextOfNode(std::intptr_t node, const std::string& key) {
    const DetailField* field = detailOfNode(node, key);
    return field != nullptr ? field->shown : std::string();
}

std::string deviceSpeedOfNode(std::intptr_t node) { return detailTextOfNode(node, "speed_mbps"); }

std::string detailsReportOfNode(std::intptr_t node) {
    ReadDetails* read = readDetailsWithDescriptorsOf(node);
    if (read == nullptr) return std::string();
    if (!read->reportText) read->reportText = hostedPlatform->reportText(detailsReportText(read->fields));
    if (!read->descriptorsText)
        read->descriptorsText = read->descriptors.shown
                                    ? hostedPlatform->reportText("\r\n" + decodedViewText(read->descriptors))
                                    : std::string();
    return *read->reportText + *read->descriptorsText;
}

// The descriptors go last, after every field the details had before them.
std::string detailsJsonOfNode(std::intptr_t node) {
    ReadDetails* read = readDetailsWithDescriptorsOf(node);
    if (read == nullptr) return detailsJsonObject({});
    std::string json = detailsJsonObject(read->fields);
    if (!read->descriptors.shown) return json;
    json.pop_back();
    return json + (json.size() > 1 ? ", " : "") + "\"descriptors\": " + decodedViewJson(read->descriptors) + "}";
}
