#include "descriptors/DeviceDescriptorReport.h"

#include <array>

#include "descriptors/FieldLines.h"
#include "lookup/UsbIdDatabase.h"
#include "model/NodeTable.h"
#include "model/ValueText.h"

namespace {

// Offsets in the 18-byte device descriptor.
constexpr std::uint8_t idVendorOffset = 8;
constexpr std::uint8_t idProductOffset = 10;

// The report in the order of its lines, cut where a step comes between: the
// ID look-up before the ID lines, the naming of the tree item after the
// product string (and before the serial number is read).
constexpr std::array deviceClassLines{
    hexLine("Descriptor type     ", 1, 1, 2),
    hexLine("bcd USB             ", 2, 2, 4),
    hexLine("Device class        ", 4, 1, 2),
    hexLine("Device sub class ", 5, 1, 2),
    hexLine("Device protocol     ", 6, 1, 2),
    hexLine("Max packet size 0 ", 7, 1, 2),
};
constexpr std::array deviceIdLines{
    blankLine(),
    hexLine("id Vendor           ", idVendorOffset, 2, 4),
    hexLine("id Product          ", idProductOffset, 2, 4),
};
constexpr std::array deviceStringLines{
    blankLine(),
    hexLine("bcd Device          ", 12, 2, 4),
    blankLine(),
    hexLine("iManufacturer       ", 14, 1, 2),
    deviceStringLine("Manufacturer", 14),
    blankLine(),
    hexLine("iProduct            ", 15, 1, 2),
    deviceStringLine("Product       ", 15),
};
constexpr std::array deviceLinesAfterProduct{
    blankLine(),
    hexLine("iSerial number      ", 16, 1, 2),
    deviceStringLine("Serial number", 16),
    blankLine(),
    hexLine("Num configurations", 17, 1, 2),
};

// Product and manufacturer as read, the ID list's names where a read gave nothing.
std::string deviceItemName(const std::string& manufacturer, const std::string& product, const UsbIdNames& ids) {
    const std::string& shownProduct = product.empty() ? ids.productName : product;
    const std::string& shownManufacturer = manufacturer.empty() ? ids.vendorName : manufacturer;
    return shownProduct + " (" + shownManufacturer + ")";
}

}  // namespace

void reportDeviceDescriptor(DeviceHandle hubHandle, std::uint32_t connectionIndex,
                            const USB_DEVICE_DESCRIPTOR& deviceDescriptor) {
    const FieldSource source = recordFields(deviceDescriptor, hubHandle, connectionIndex);
    writeFieldLines(deviceClassLines, source);

    const UsbIdNames ids = lookupUsbIds(hexText(fieldValue(source, idVendorOffset, 2), 4),
                                        hexText(fieldValue(source, idProductOffset, 2), 4));
    writeFieldLines(deviceIdLines, source);
    appendReportLine("Vendor  (Linux id)  ", ids.vendorName);
    appendReportLine("Product (Linux id)  ", ids.productName);

    const std::vector<std::string> texts = writeFieldLines(deviceStringLines, source);
    const std::string name = deviceItemName(texts[0], texts[1], ids);
    platform->treeSetText(nodeItem(currentNode), name.c_str(), static_cast<int>(name.size()));

    writeFieldLines(deviceLinesAfterProduct, source);
}
