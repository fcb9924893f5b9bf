// The descriptors USB 2.0 and USB 3.2 chapter 9 define for every device.
#pragma once

#include <cstdint>
#include <string_view>

#include "descriptors/decoding/FieldTable.h"

// Descriptor types of the standard descriptors.
enum : std::uint8_t {
    deviceType = 1,
    configurationType = 2,
    stringType = 3,
    interfaceType = 4,
    endpointType = 5,
    deviceQualifierType = 6,
    otherSpeedConfigurationType = 7,
    interfacePowerType = 8,
    otgType = 9,
    debugType = 10,
    interfaceAssociationType = 11,
    bosType = 15,
    deviceCapabilityType = 16,
    superSpeedEndpointCompanionType = 0x30,
    superSpeedPlusIsochronousCompanionType = 0x31,
};

// The standard descriptor of that type, decoded; false when the type is not
// one (class-specific, vendor or unknown).
bool decodeStandardDescriptor(std::uint8_t descriptorType, std::string_view bytes, const DecodeState& state,
                              DecodedDescriptor* decoded);

// GET_STATUS of the device: two bytes, no bLength.
DecodedDescriptor decodeDeviceStatus(std::string_view bytes, const DecodeState& state);

// How endpoint timing and power are counted: from the kernel's speed text
// when given, else from what the device descriptor says where that decides it.
BusSpeed busSpeedOf(std::string_view speedText, std::string_view deviceDescriptor);

// The other speed of a high-speed capable device (full <-> high).
BusSpeed otherSpeedOf(BusSpeed speed);
