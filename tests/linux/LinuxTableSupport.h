// Helpers for the Linux table tests: copied trees made in a temporary
// folder, and the driver requests sent the way the scan sends them.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "platform/Platform.h"
#include "platform/UsbRecords.h"

std::string captureRoot();  // tests/linux/data/a_small

// Selects the Linux table over rootDir, with its hosted extras, and no
// system ID list; fails the test when it cannot.
void useLinuxTable(const std::string& rootDir);

// A hand-made tree below a fresh temporary folder, removed at the end.
struct HandMadeTree {
    std::string root;
    HandMadeTree();
    ~HandMadeTree();
    HandMadeTree(const HandMadeTree&) = delete;
    HandMadeTree& operator=(const HandMadeTree&) = delete;

    void writeFile(const std::string& relativePath, const std::string& bytes) const;
    void makeLink(const std::string& relativePath, const std::string& target) const;

    // A root hub usbN below PCI controller 0000:00:0N.0, listed in
    // sys/bus/usb/devices. Returns the folder of the device (relative).
    std::string addRootHub(std::uint32_t bus, std::uint32_t ports, const std::string& speed) const;

    // A device `name` inside the hub folder `parentFolder`, with its
    // descriptors and the given attributes (each written with a line feed).
    std::string addDevice(const std::string& parentFolder, const std::string& name, const std::string& descriptors,
                          const std::map<std::string, std::string>& attributes) const;

    // The interface folder <device>:C.I with its bAlternateSetting.
    std::string addInterface(const std::string& deviceFolder, const std::string& interfaceName,
                             std::uint32_t alternateSetting) const;
};

// Descriptor bytes for hand-made devices.
std::string deviceDescriptor(std::uint8_t deviceClass, std::uint16_t vendor, std::uint16_t product,
                             std::uint8_t iManufacturer, std::uint8_t iProduct, std::uint8_t iSerialNumber,
                             std::uint8_t configurations);
// A configuration descriptor followed by `body`; wTotalLength fits the body.
std::string configurationDescriptor(std::uint8_t value, std::uint8_t iConfiguration, std::uint8_t interfaces,
                                    const std::string& body);
std::string interfaceDescriptor(std::uint8_t number, std::uint8_t alternate, std::uint8_t endpoints,
                                std::uint8_t interfaceClass, std::uint8_t iInterface);
std::string endpointDescriptor(std::uint8_t address, std::uint8_t attributes, std::uint16_t maxPacket,
                               std::uint8_t interval);
std::string bytesOf(std::initializer_list<int> values);

// One request on the current table; status 0 or the error it gave.
struct Opened {
    DeviceHandle handle;
    std::uint32_t error;
};
Opened openPath(const std::string& path);

std::uint32_t connectionInformation(DeviceHandle hub, std::uint32_t port, USB_NODE_CONNECTION_INFORMATION* record);
std::uint32_t nodeInformation(DeviceHandle hub, USB_NODE_INFORMATION* record);
// The data area's answer, cut after the bytes the descriptor says it has
// (bLength for a string, wTotalLength-free: all 255 bytes otherwise).
std::uint32_t descriptorRequest(DeviceHandle hub, std::uint32_t port, std::uint16_t wValue, std::uint16_t wIndex,
                                USB_DESCRIPTOR_REQUEST* record);
// The UTF-16LE name of a name record's area, converted and cut at its NUL.
std::string nameText(const std::uint8_t* area);
std::string connectionName(DeviceHandle hub, std::uint32_t port, std::uint32_t* error);
std::string rootHubName(DeviceHandle controller, std::uint32_t* error);
std::string driverKeyName(DeviceHandle controller, std::uint32_t* error);

// Opens "\\.\" + the root hub name of controller n.
Opened openRootHub(int controller);

// A string descriptor's text, read back as ASCII.
std::string stringText(const USB_DESCRIPTOR_REQUEST& record);

// A registry value through the current table, as readRegistryValue reads it.
std::string registryText(const std::string& path, const std::string& valueName, std::int32_t* status);
