#include "shell/details/NodeDescriptors.h"

#include <cctype>
#include <set>
#include <vector>

#include "descriptors/decoding/DecodedDescriptors.h"
#include "platform/HostedPlatform.h"

namespace {

// The USB documents name every field that holds a string index "i" and a
// capital (iProduct, iMACAddress, iTerminal): that is how the indices of
// class descriptors are found without a table of their own.
bool namesString(const DecodedField& field) {
    return field.isNumber && field.number != 0 && field.number <= 0xFF && field.name.size() > 1 &&
           field.name[0] == 'i' && std::isupper(static_cast<unsigned char>(field.name[1]));
}

// Bounded recursion: the nesting is USB's own, a few levels.
void collectStringIndices(const std::vector<DecodedDescriptor>& decoded, std::set<std::uint8_t>* indices) {
    for (const DecodedDescriptor& descriptor : decoded) {
        for (const DecodedField& field : descriptor.fields)
            if (namesString(field)) indices->insert(static_cast<std::uint8_t>(field.number));
        collectStringIndices(descriptor.children, indices);
    }
}

// The device's own strings where it gives them, else the ones the system
// keeps; named as needing access when some index has neither.
void addDeviceStrings(const NodePlace& place, const std::vector<DecodedDescriptor>& decoded, DescriptorBlocks* blocks) {
    std::set<std::uint8_t> named;
    collectStringIndices(decoded, &named);
    if (named.empty() || hostedPlatform->deviceStrings == nullptr) return;
    std::map<std::uint8_t, std::string> strings;
    if (hostedPlatform->deviceStrings(place, std::vector<std::uint8_t>(named.begin(), named.end()), &strings)) {
        for (auto& [index, text] : strings) blocks->strings[index] = std::move(text);
        return;
    }
    for (const std::uint8_t index : named) {
        if (blocks->strings.count(index) == 0) {
            blocks->needsAccess.push_back("String Descriptors");
            return;
        }
    }
}

std::string indentedLines(const std::string& text, const std::string& indent) {
    std::string lines;
    for (std::size_t start = 0; start < text.size();) {
        std::size_t end = text.find("\r\n", start);
        end = end == std::string::npos ? text.size() : end + 2;
        lines += indent + text.substr(start, end - start);
        start = end;
    }
    return lines;
}

// The dump has one node a line: the decoder's line ends and indentation go
// (a string never holds a raw line end, the decoder escapes it).
std::string jsonOnOneLine(const std::string& json) {
    std::string line;
    line.reserve(json.size());
    for (std::size_t at = 0; at < json.size();) {
        std::size_t end = json.find('\n', at);
        if (end == std::string::npos) end = json.size();
        line.append(json, at, end - at);
        if (end == json.size()) break;
        if (!line.empty() && line.back() == ',') line += ' ';
        at = json.find_first_not_of(' ', end + 1);
    }
    return line;
}

}  // namespace

bool readDescriptorBlocksAt(const NodePlace& place, DescriptorBlocks* blocks) {
    return hostedPlatform != nullptr && hostedPlatform->descriptorBlocks != nullptr &&
           hostedPlatform->descriptorBlocks(place, blocks);
}

DecodedView decodedViewOf(const NodePlace& place, DescriptorBlocks blocks) {
    DecodedView view;
    view.shown = true;
    view.decoded = decodeDeviceDescriptors(blocks);
    const std::map<std::uint8_t, std::string> strings = blocks.strings;
    const std::vector<std::string> needs = blocks.needsAccess;
    addDeviceStrings(place, view.decoded, &blocks);
    // Decoded again only where the strings (or what they need) change it.
    if (blocks.strings != strings || blocks.needsAccess != needs) {
        view.decodedAsRead = std::move(view.decoded);
        view.decoded = decodeDeviceDescriptors(blocks);
    }
    return view;
}

const std::string& decodedViewText(DecodedView& view) {
    if (!view.text) view.text = "Decoded descriptors\r\n" + indentedLines(decodedDescriptorsText(view.decoded), "  ");
    return *view.text;
}

const std::string& decodedViewJson(DecodedView& view) {
    if (!view.json) view.json = jsonOnOneLine(decodedDescriptorsJson(view.decoded));
    return *view.json;
}
