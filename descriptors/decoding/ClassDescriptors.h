// Class-specific descriptors: which the enclosing interface's class, subclass
// and protocol define, and the table each is decoded from.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "descriptors/decoding/FieldTable.h"

inline constexpr std::int16_t anySubtype = -1;

// Class-specific descriptor types (USB Common Class).
enum : std::uint8_t {
    classDeviceType = 0x21,
    classConfigurationType = 0x22,
    classStringType = 0x23,
    classInterfaceType = 0x24,
    classEndpointType = 0x25,
};

// One kind of descriptor told apart by its bytes: its bDescriptorType, its
// subtype (byte 2: bDescriptorSubtype, bDevCapabilityType; anySubtype for
// classes without one) and, where the subtype alone does not decide the
// layout, the bytes a further field must hold (matchBytes at matchOffset).
struct ClassDescriptorKind {
    std::uint8_t descriptorType;
    std::int16_t subtype;
    std::string_view type;
    std::span<const FieldSpec> fields;
    std::uint8_t matchOffset = 0;
    std::string_view matchBytes{};
};

// The first kind the bytes are one of; nullptr when none is.
const ClassDescriptorKind* kindOfBytes(std::span<const ClassDescriptorKind> kinds, std::string_view bytes);

// The name a descriptor type the decoder cannot decode is shown under.
std::string undecodedTypeName(std::uint8_t descriptorType);

// The kinds of each class family for the interface in state.
std::span<const ClassDescriptorKind> audioKinds(const DecodeState& state);
std::span<const ClassDescriptorKind> videoKinds(const DecodeState& state);
std::span<const ClassDescriptorKind> communicationsKinds(const DecodeState& state);
std::span<const ClassDescriptorKind> hidKinds(const DecodeState& state);
std::span<const ClassDescriptorKind> otherClassKinds(const DecodeState& state);

// The descriptor decoded as the interface it sits in defines it; one the
// decoder does not know, once as hex.
DecodedDescriptor decodeClassDescriptor(std::string_view bytes, const DecodeState& state);

// Whether a descriptor of this type after an endpoint is part of it:
// class-specific endpoint descriptors, and a UAS interface's pipe usage.
bool followsEndpoint(std::uint8_t descriptorType, const DecodeState& state);
