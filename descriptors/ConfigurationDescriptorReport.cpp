#include "descriptors/ConfigurationDescriptorReport.h"

#include <algorithm>
#include <array>

#include "descriptors/DescriptorRequest.h"
#include "descriptors/FieldLines.h"
#include "lookup/FailureLines.h"
#include "model/ValueText.h"

namespace {

std::string interfaceClassName(std::uint32_t interfaceClass) {
    static const char* const interfaceClassNames[] = {
        "Reserved", "Audio", "Communications", "Human interface", "Monitor",
        "Physical interface", "Power", "Printer", "Storage", "Hub",
    };
    if (interfaceClass < std::size(interfaceClassNames)) return interfaceClassNames[interfaceClass];
    return interfaceClass == 255 ? "Vendor specific" : "Unknown";
}

// bMaxPower counts units of 2 mA.
std::string maxPowerText(std::uint32_t maxPower) {
    return "0x" + hexText(maxPower, 0) + " (" + decimalText(2 * maxPower) + " ma)";
}

constexpr std::array deviceBlock{
    fixedTextLine("Type              ", "USB device descriptor"),
    hexLine("bcd USB           ", 2, 2, 0),
    hexLine("Device class      ", 4, 1, 0),
    hexLine("Device sub class  ", 5, 1, 0),
    hexLine("Device protocol   ", 6, 1, 0),
    hexLine("Max packet size 0 ", 7, 1, 0),
    hexLine("id Vendor         ", 8, 2, 0),
    hexLine("id Product        ", 10, 2, 0),
    hexLine("bcd Device        ", 12, 2, 0),
    hexLine("iManufacturer     ", 14, 1, 0),
    hexLine("iProduct          ", 15, 1, 0),
    hexLine("iSerial number    ", 16, 1, 0),
    hexLine("Num configurations", 17, 1, 0),
};

constexpr std::array configurationBlock{
    fixedTextLine("Type              ", "USB configuration descriptor"),
    hexLine("Total length      ", 2, 2, 0),
    hexLine("Num interfaces    ", 4, 1, 0),
    hexLine("Config value      ", 5, 1, 0),
    hexLine("iConfiguration    ", 6, 1, 0),
    stringWhenIndexedLine("Configuration", 6),
    hexLine("Attributes        ", 7, 1, 0),
    describedLine("Max power ma      ", 8, 1, maxPowerText),
};

constexpr std::array interfaceBlock{
    fixedTextLine("Type              ", "USB interface descriptor"),
    hexLine("Interface number  ", 2, 1, 0),
    hexLine("Alternate setting ", 3, 1, 0),
    hexLine("Num end points    ", 4, 1, 0),
    hexLine("Interface class   ", 5, 1, 0),
    describedLine("Interface class   ", 5, 1, interfaceClassName),
    hexLine("InterfaceSubClass ", 6, 1, 0),
    hexLine("Interface protocol", 7, 1, 0),
    hexLine("iInterface        ", 8, 1, 0),
    stringWhenIndexedLine("Interface", 8),
};

constexpr std::array endpointBlock{
    fixedTextLine("Type              ", "USB end point descriptor"),
    hexLine("End point address ", 2, 1, 2),
    hexLine("Attributes        ", 3, 1, 2),
    hexLine("Max packet size   ", 4, 2, 4),
    hexLine("Interval          ", 6, 1, 2),
};

// Only the first class descriptor entry is shown, whatever bNumDescriptors says.
constexpr std::array hidBlock{
    fixedTextLine("Type              ", "HID device descriptor"),
    hexLine("bcd HID           ", 2, 2, 4),
    hexLine("Country           ", 4, 1, 2),
    hexLine("Num descriptors   ", 5, 1, 2),
    hexLine("Report type       ", 6, 1, 2),
    hexLine("Report length     ", 7, 2, 4),
};

constexpr std::array unknownBlock{
    fixedTextLine("Type              ", "Unknown descriptor"),
    rawBytesLine("Peek$="),
};

// A descriptor kind: its block and how many of its bytes the block reads
// (0: its own bLength).
struct DescriptorKind {
    std::uint8_t descriptorType;
    std::span<const FieldLine> block;
    std::size_t bytesRead;
};

constexpr DescriptorKind descriptorKinds[] = {
    {1, deviceBlock, 18},
    {2, configurationBlock, 9},
    {4, interfaceBlock, 9},
    {5, endpointBlock, 7},
    {0x21, hidBlock, 9},
};
constexpr DescriptorKind unknownKind{0, unknownBlock, 0};

const DescriptorKind& kindOf(std::uint8_t descriptorType) {
    for (const DescriptorKind& kind : descriptorKinds) {
        if (kind.descriptorType == descriptorType) return kind;
    }
    return unknownKind;
}

// Every descriptor is shown from bytes inside the data area only: the walk
// ends at the first one whose bLength or whose block's fields reach past it.
void walkDescriptors(const USB_DESCRIPTOR_REQUEST& request, DeviceHandle hubHandle,
                     std::uint32_t connectionIndex) {
    const std::size_t areaSize = sizeof request.Data;
    std::size_t position = 0;
    while (position + 2 <= areaSize && request.Data[position] != 0) {
        const std::size_t length = request.Data[position];
        const DescriptorKind& kind = kindOf(request.Data[position + 1]);
        const std::size_t bytesNeeded = std::max({length, kind.bytesRead, std::size_t{2}});
        if (position + bytesNeeded > areaSize) break;
        writeFieldLines(kind.block, FieldSource{&request.Data[position], bytesNeeded, hubHandle, connectionIndex});
        position += length;
    }
}

}  // namespace

void reportConfigurationDescriptor(DeviceHandle hubHandle, std::uint32_t connectionIndex) {
    // Configuration descriptor set, index 0.
    USB_DESCRIPTOR_REQUEST request = descriptorRequest(connectionIndex, 0x0200, 0);
    std::uint32_t lastError = 0;
    if (!sendDescriptorRequest(hubHandle, request, &lastError)) {
        appendFailureLines("Configuration descriptor not returned.", lastError);
        return;
    }
    walkDescriptors(request, hubHandle, connectionIndex);
}
