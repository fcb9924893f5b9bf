#include "scan/HubDescriptorLines.h"

#include <array>

#include "descriptors/FieldLines.h"

namespace {

// Offsets inside USB_NODE_INFORMATION: the packed hub descriptor follows NodeType.
constexpr std::array hubDescriptorLines{
    hexLine("Number of ports", hubDescriptorOffset + 2, 1, 2),
    hexLine("Descriptor length", hubDescriptorOffset + 0, 1, 2),
    hexLine("Descriptor type 29", hubDescriptorOffset + 1, 1, 2),
    hexLine("Hub characteristics", hubDescriptorOffset + 3, 2, 4),
    hexLine("Power On/Good", hubDescriptorOffset + 5, 1, 2),
    hexLine("Hub control current", hubDescriptorOffset + 6, 1, 2),
};

}  // namespace

void reportHubDescriptor(const USB_NODE_INFORMATION& nodeInformation) {
    writeFieldLines(hubDescriptorLines, recordFields(nodeInformation));
}
