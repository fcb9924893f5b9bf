#include "descriptors/decoding/DescriptorSetWalk.h"

#include "descriptors/decoding/ClassDescriptors.h"
#include "descriptors/decoding/HidReport.h"
#include "descriptors/decoding/StandardDescriptors.h"

namespace {

constexpr std::size_t none = static_cast<std::size_t>(-1);

// Where the next descriptor goes: indices, since the vectors grow.
// Configurations sit below the device descriptor they follow.
struct Nesting {
    std::vector<DecodedDescriptor>& outer;
    std::size_t device = none;
    std::size_t configuration = none;
    std::size_t configurationStart = 0;
    std::size_t interface = none;
    std::size_t endpoint = none;
};

std::vector<DecodedDescriptor>& configurationLevel(Nesting& nest) {
    return nest.device == none ? nest.outer : nest.outer[nest.device].children;
}

DecodedDescriptor& configurationOf(Nesting& nest) { return configurationLevel(nest)[nest.configuration]; }

std::vector<DecodedDescriptor>& interfaceLevel(Nesting& nest) {
    return nest.configuration == none ? configurationLevel(nest) : configurationOf(nest).children;
}

// The innermost open descriptor that holds what follows an interface.
std::vector<DecodedDescriptor>& currentLevel(Nesting& nest) {
    std::vector<DecodedDescriptor>& level = interfaceLevel(nest);
    return nest.interface == none ? level : level[nest.interface].children;
}

// wTotalLength says how long the configuration is; the kernel's copy and a
// device's answer may hold more or less than that.
void closeConfiguration(Nesting& nest, std::size_t end) {
    if (nest.configuration == none) return;
    DecodedDescriptor& configuration = configurationOf(nest);
    const std::size_t spanned = end - nest.configurationStart;
    const std::uint64_t total = earlierValue(configuration, "wTotalLength", spanned);
    if (total != spanned)
        appendNote(configuration, "wTotalLength " + std::to_string(total) + ", its descriptors here span " +
                                      std::to_string(spanned) + " bytes");
    nest.configuration = none;
}

void enterInterface(DecodeState& state, const DecodedDescriptor& interface) {
    state.interfaceNumber = static_cast<std::uint8_t>(earlierValue(interface, "bInterfaceNumber"));
    state.interfaceClass = static_cast<std::uint8_t>(earlierValue(interface, "bInterfaceClass"));
    state.interfaceSubClass = static_cast<std::uint8_t>(earlierValue(interface, "bInterfaceSubClass"));
    state.interfaceProtocol = static_cast<std::uint8_t>(earlierValue(interface, "bInterfaceProtocol"));
}

// A HID interface's report descriptor goes below its HID descriptor, once.
void attachHidReport(DecodedDescriptor& hid, const DecodeState& state, HidReports& reports) {
    if (reports.byInterface == nullptr || hid.type != "HID") return;
    const auto found = reports.byInterface->find(state.interfaceNumber);
    if (found == reports.byInterface->end() || !reports.placed.insert(state.interfaceNumber).second) return;
    DecodedDescriptor report = decodeHidReport(found->second);
    const std::uint64_t length = earlierValue(hid, "wDescriptorLength", found->second.size());
    if (length != found->second.size())
        appendNote(report, "wDescriptorLength " + std::to_string(length) + ", the report descriptor has " +
                               std::to_string(found->second.size()) + " bytes");
    hid.children.push_back(std::move(report));
}

void placeDescriptor(std::string_view bytes, std::size_t at, DecodeState& state, HidReports& reports, Nesting& nest) {
    const std::uint8_t type = byteAt(bytes, 1);
    DecodedDescriptor decoded;
    const bool standard = decodeStandardDescriptor(type, bytes, state, &decoded);
    if (type == configurationType || type == otherSpeedConfigurationType) {
        closeConfiguration(nest, at);
        std::vector<DecodedDescriptor>& level = configurationLevel(nest);
        level.push_back(std::move(decoded));
        nest.configuration = level.size() - 1;
        nest.configurationStart = at;
        nest.interface = nest.endpoint = none;
    } else if (type == deviceType) {
        closeConfiguration(nest, at);
        nest.outer.push_back(std::move(decoded));
        nest.device = nest.outer.size() - 1;
        nest.interface = nest.endpoint = none;
    } else if (!standard && nest.configuration == none && nest.interface == none) {
        configurationLevel(nest).push_back(decodeClassDescriptor(bytes, state));
    } else if (type == interfaceType || type == interfaceAssociationType) {
        std::vector<DecodedDescriptor>& level = interfaceLevel(nest);
        if (type == interfaceType) enterInterface(state, decoded);
        level.push_back(std::move(decoded));
        nest.interface = type == interfaceType ? level.size() - 1 : none;
        nest.endpoint = none;
    } else if (type == endpointType) {
        state.endpointAttributes = static_cast<std::uint8_t>(earlierValue(decoded, "bmAttributes"));
        std::vector<DecodedDescriptor>& level = currentLevel(nest);
        level.push_back(std::move(decoded));
        nest.endpoint = level.size() - 1;
    } else {
        const bool endpointPart = type == superSpeedEndpointCompanionType ||
                                  type == superSpeedPlusIsochronousCompanionType || followsEndpoint(type, state);
        std::vector<DecodedDescriptor>& level = currentLevel(nest);
        if (!standard) {
            decoded = decodeClassDescriptor(bytes, state);
            attachHidReport(decoded, state, reports);
        }
        if (endpointPart && nest.endpoint != none)
            level[nest.endpoint].children.push_back(std::move(decoded));
        else
            level.push_back(std::move(decoded));
    }
}

void keepUnwalkable(std::string_view rest, std::size_t at, Nesting& nest) {
    DecodedDescriptor leftover;
    leftover.type = "Unwalkable Bytes";
    DecodedField field;
    field.name = "data";
    field.text = hexBytesText(rest);
    field.shown = field.text;
    leftover.fields.push_back(std::move(field));
    leftover.note = "the walk stopped at offset " + std::to_string(at) + ": " +
                    (rest.size() < 2 ? std::string("a single byte is left")
                                     : "bLength " + std::to_string(byteAt(rest, 0)) + " cannot hold a descriptor") +
                    "; the " + std::to_string(rest.size()) + " bytes from there are shown as data";
    configurationLevel(nest).push_back(std::move(leftover));
}

}  // namespace

void walkDescriptorSet(std::string_view bytes, DecodeState state, HidReports& reports,
                       std::vector<DecodedDescriptor>& top) {
    Nesting nest{top};
    std::size_t at = 0;
    while (at < bytes.size()) {
        const std::size_t length = byteAt(bytes, at);
        if (bytes.size() - at < 2 || length < 2) {
            closeConfiguration(nest, at);
            keepUnwalkable(bytes.substr(at), at, nest);
            return;
        }
        placeDescriptor(bytes.substr(at, length), at, state, reports, nest);
        at += std::min(length, bytes.size() - at);
    }
    closeConfiguration(nest, at);
}
