// What the machine file's reader (the simulated table) and its writer (the
// recording table) must agree on: the record fields it names, the keys of
// descriptor answers and the places of the locale names.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/Platform.h"
#include "platform/UsbRecords.h"

// A numeric field of a driver record: its name in the machine file and its
// bytes in the record, little-endian.
struct RecordField {
    const char* name;
    std::size_t offset;
    std::size_t width;
};

inline constexpr std::size_t hubDescriptorAt = offsetof(USB_NODE_INFORMATION, HubDescriptor);

// "nodeInformation": the hub descriptor's fields, in the file's order.
inline constexpr RecordField nodeInformationFields[] = {
    {"bDescriptorLength", hubDescriptorAt + offsetof(USB_HUB_DESCRIPTOR, bDescriptorLength), 1},
    {"bDescriptorType", hubDescriptorAt + offsetof(USB_HUB_DESCRIPTOR, bDescriptorType), 1},
    {"bNumberOfPorts", hubDescriptorAt + offsetof(USB_HUB_DESCRIPTOR, bNumberOfPorts), 1},
    {"wHubCharacteristics", hubDescriptorAt + offsetof(USB_HUB_DESCRIPTOR, wHubCharacteristics), 2},
    {"bPowerOnToPowerGood", hubDescriptorAt + offsetof(USB_HUB_DESCRIPTOR, bPowerOnToPowerGood), 1},
    {"bHubControlCurrent", hubDescriptorAt + offsetof(USB_HUB_DESCRIPTOR, bHubControlCurrent), 1},
};

// "connectionInformation": the numbers after "deviceDescriptor", in the file's order.
inline constexpr RecordField connectionInformationFields[] = {
    {"currentConfigurationValue", offsetof(USB_NODE_CONNECTION_INFORMATION, CurrentConfigurationValue), 1},
    {"lowSpeed", offsetof(USB_NODE_CONNECTION_INFORMATION, LowSpeed), 1},
    {"deviceIsHub", offsetof(USB_NODE_CONNECTION_INFORMATION, DeviceIsHub), 1},
    {"deviceAddress", offsetof(USB_NODE_CONNECTION_INFORMATION, DeviceAddress), 2},
    {"connectionStatus", offsetof(USB_NODE_CONNECTION_INFORMATION, ConnectionStatus), 4},
};
// Written only when it differs from the listed pipes' count.
inline constexpr RecordField openPipesField{"numberOfOpenPipes",
                                            offsetof(USB_NODE_CONNECTION_INFORMATION, NumberOfOpenPipes), 4};
inline constexpr RecordField scheduleOffsetField{"scheduleOffset", offsetof(USB_PIPE_INFO, ScheduleOffset), 4};

// A descriptor answer is kept by its request's wValue and wIndex; the file
// writes the key as "wwww:iiii", four hexadecimal digits each.
inline std::uint32_t descriptorKey(std::uint16_t wValue, std::uint16_t wIndex) {
    return (static_cast<std::uint32_t>(wValue) << 16) | wIndex;
}
std::string descriptorKeyText(std::uint32_t key);

// Four lowercase hexadecimal digits, as the file's keys write them.
std::string hexKeyText(std::uint16_t number);

// Where the file keeps each of GetLocaleInfoA's three names: 0, 1, 2, or -1
// for another kind of name.
inline constexpr int localeNameIndex(std::uint32_t lcType) {
    switch (lcType) {
    case localeEnglishLanguage: return 0;
    case localeEnglishCountry: return 1;
    case localeLanguage: return 2;
    default: return -1;
    }
}
