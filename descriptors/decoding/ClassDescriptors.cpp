#include "descriptors/decoding/ClassDescriptors.h"

#include <string>

namespace {

std::span<const ClassDescriptorKind> kindsFor(const DecodeState& state) {
    switch (state.interfaceClass) {
        case 0x01:
            return audioKinds(state);
        case 0x0E:
            return videoKinds(state);
        case 0x02:
            return communicationsKinds(state);
        // Remote NDIS functions carry the communications class's functional descriptors.
        case 0xE0:
            if (state.interfaceSubClass == 0x01 && state.interfaceProtocol == 0x03) return communicationsKinds(state);
            return {};
        case 0xEF:
            if (state.interfaceSubClass == 0x04 && state.interfaceProtocol == 0x01) return communicationsKinds(state);
            return {};
        case 0x03:
            return hidKinds(state);
        default:
            return otherClassKinds(state);
    }
}

bool holds(std::string_view bytes, std::size_t offset, std::string_view expected) {
    return expected.empty() ||
           (bytes.size() >= offset + expected.size() && bytes.substr(offset, expected.size()) == expected);
}

bool matches(const ClassDescriptorKind& kind, std::string_view bytes) {
    if (kind.descriptorType != byteAt(bytes, 1)) return false;
    if (kind.subtype != anySubtype && (bytes.size() < 3 || static_cast<unsigned>(kind.subtype) != byteAt(bytes, 2)))
        return false;
    return holds(bytes, kind.matchOffset, kind.matchBytes);
}

}  // namespace

std::string undecodedTypeName(std::uint8_t descriptorType) {
    if (descriptorType == classInterfaceType) return "Class-Specific Interface";
    if (descriptorType == classEndpointType) return "Class-Specific Endpoint";
    if (descriptorType >= 0x20 && descriptorType < 0x40) return "Class-Specific " + hexNumberText(descriptorType, 2);
    if (descriptorType >= 0x40) return "Vendor " + hexNumberText(descriptorType, 2);
    return "Descriptor " + hexNumberText(descriptorType, 2);
}

const ClassDescriptorKind* kindOfBytes(std::span<const ClassDescriptorKind> kinds, std::string_view bytes) {
    for (const ClassDescriptorKind& kind : kinds) {
        if (matches(kind, bytes)) return &kind;
    }
    return nullptr;
}

DecodedDescriptor decodeClassDescriptor(std::string_view bytes, const DecodeState& state) {
    const ClassDescriptorKind* kind = kindOfBytes(kindsFor(state), bytes);
    if (kind != nullptr) return decodedFromTable(kind->type, kind->fields, bytes, state);
    DecodedDescriptor unknown = undecodedDescriptor(undecodedTypeName(byteAt(bytes, 1)), bytes, state);
    appendNote(unknown, "not decoded: its bytes after bDescriptorType are shown as data");
    return unknown;
}

bool followsEndpoint(std::uint8_t descriptorType, const DecodeState& state) {
    if (descriptorType == classEndpointType) return true;
    const bool uas = state.interfaceClass == 0x08 && state.interfaceProtocol == 0x62;
    return uas && descriptorType == classInterfaceType;
}
