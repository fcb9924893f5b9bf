#include "platform/linux/ControlRequestPlan.h"

#include <algorithm>

#include "platform/linux/DescriptorBytes.h"

namespace {

constexpr std::uint8_t hubClass = 0x09;
constexpr std::uint8_t configurationType = 2;
constexpr std::uint8_t interfaceType = 4;
constexpr std::uint16_t stringDescriptorValue = 0x0300;
// bLength, bDescriptorType, bNbrPorts, wHubCharacteristics, the two power
// bytes and 64 bytes of port masks: the record Windows fills.
constexpr std::uint16_t hubDescriptorBytes = 71;

// How many bytes the configuration report reads of each kind of descriptor
// (0: its own bLength), as it walks the first configuration's data area.
std::size_t bytesReportedOf(std::uint8_t type) {
    switch (type) {
        case 1: return 18;
        case 2:
        case 4:
        case 0x21: return 9;
        case 5: return 7;
        default: return 0;
    }
}

// The strings the configuration report reads: iConfiguration and each
// iInterface that is not 0, walking the data area as the report walks it.
void addConfigurationStrings(const std::string& descriptors, std::vector<std::uint8_t>* indexes) {
    std::string area = configurationBytes(descriptors, 0).substr(0, descriptorAnswerBytes);
    area.resize(descriptorAnswerBytes, '\0');
    auto byte = [&](std::size_t at) { return static_cast<std::uint8_t>(area[at]); };
    for (std::size_t position = 0; position + 2 <= area.size() && byte(position) != 0;) {
        const std::size_t length = byte(position);
        const std::uint8_t type = byte(position + 1);
        if (position + std::max({length, bytesReportedOf(type), std::size_t{2}}) > area.size()) break;
        const std::uint8_t index = type == configurationType ? byte(position + 6)
                                   : type == interfaceType   ? byte(position + 8)
                                                             : 0;
        if (index != 0) indexes->push_back(index);
        position += length;
    }
}

// iManufacturer, iProduct and iSerialNumber, read even when 0.
void addDeviceStrings(const std::string& descriptors, std::vector<std::uint8_t>* indexes) {
    for (const std::size_t at : {14u, 15u, 16u}) indexes->push_back(static_cast<std::uint8_t>(descriptors[at]));
}

}  // namespace

DeviceRequestPlan requestPlanOf(const std::string& descriptors, bool rootHub, bool superSpeed) {
    DeviceRequestPlan plan;
    if (descriptors.size() < deviceDescriptorBytes) return plan;
    const bool hub = static_cast<std::uint8_t>(descriptors[4]) == hubClass;
    plan.hubDescriptor = hub;
    plan.hubDescriptorKind = superSpeed ? superSpeedHubDescriptorType : hubDescriptorType;
    if (rootHub) return plan;
    if (hub) {
        addConfigurationStrings(descriptors, &plan.stringIndexes);
        addDeviceStrings(descriptors, &plan.stringIndexes);
    } else {
        addDeviceStrings(descriptors, &plan.stringIndexes);
        addConfigurationStrings(descriptors, &plan.stringIndexes);
    }
    return plan;
}

UsbControlIn hubDescriptorRequest(std::uint8_t descriptorKind) {
    return {0xA0, 6, static_cast<std::uint16_t>(descriptorKind << 8), 0, hubDescriptorBytes};
}

UsbControlIn stringRequest(std::uint8_t index, std::uint16_t languageId) {
    return {0x80, 6, static_cast<std::uint16_t>(stringDescriptorValue + index), languageId, descriptorAnswerBytes};
}

std::uint16_t languageOfAnswer(const std::uint8_t* data, int received) {
    // A failed request, or an answer that is no string descriptor, leaves no language.
    if (received < 0 || data[1] != 3 || data[0] / 2 - 1 < 1) return 0;
    return static_cast<std::uint16_t>(data[2] | data[3] << 8);
}
