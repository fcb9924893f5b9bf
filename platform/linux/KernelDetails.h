// What the kernel knows of a controller, a port or a device beyond what the
// Windows requests carry: speed, drivers, device nodes, power, paths.
//
// Every value is read from sysfs through the same guarded reads as the
// table's answers (SysfsFiles.h), so a copied tree is read as the live one
// and nothing outside it is touched. An attribute the tree lacks stays
// empty: nothing is guessed.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

using OptionalText = std::optional<std::string>;
using OptionalNumber = std::optional<std::uint32_t>;

struct ControllerDetails {
    std::uint32_t bus = 0;
    OptionalText usbVersion;      // the root hub's `version`, "3.00"
    OptionalText pciAddress;      // the root hub's parent, when it is a PCI function
    OptionalNumber pciVendor, pciDevice;
    std::string pciVendorName, pciDeviceName;  // from the tree's pci.ids; empty when it lacks them
    OptionalText hostDevice;      // the parent's name when it is not a PCI function
    OptionalText driver;          // the driver bound to the parent
    std::string sysfsPath;        // of the root hub, as on the live machine
};

struct PortDetails {
    std::string portPath;         // the path a device on it gets: "1-2", "3-1.4"
    OptionalText connectType;     // hotplug, hardwired, not used, unknown
    OptionalNumber overCurrentCount;
    std::string sysfsPath;        // of the port folder; empty when it has none
};

struct InterfaceDetails {
    std::string name;             // "1-2:1.0"
    OptionalNumber number, alternateSetting, interfaceClass, interfaceSubClass, interfaceProtocol;
    OptionalText driver;          // none: no driver bound
    std::vector<std::string> deviceNodes;  // "/dev/ttyUSB0", "/dev/sdb", and network interfaces by name
};

struct DeviceDetails {
    OptionalNumber bus, deviceNumber;
    std::string portPath;         // the device's sysfs name, "1-2.3"
    OptionalText speed;           // Mb/s as sysfs writes it: "1.5", "12", "480", "5000", ...
    OptionalNumber rxLanes, txLanes;  // SuperSpeed Plus only
    OptionalText usbVersion;      // "2.00"
    OptionalNumber activeConfiguration;
    OptionalNumber reportedConfiguration;  // the first one in `descriptors`, which the report shows
    std::vector<InterfaceDetails> interfaces;  // of the active configuration, by interface number
    OptionalText usbfsNode;       // "/dev/bus/usb/001/002"
    OptionalText runtimeStatus, powerControl;  // power/runtime_status, power/control
    OptionalNumber authorized;
    OptionalText removable;       // removable, fixed, unknown
    std::string sysfsPath;
};

// false when the bus or device is not in the tree.
bool readControllerDetails(std::uint32_t bus, ControllerDetails* details);
bool readDeviceDetails(const std::string& deviceName, DeviceDetails* details);

// Port `port` of the hub (a device name, "usb1" for a root hub). False when
// the hub is not in the tree.
bool readPortDetails(const std::string& hubName, std::uint32_t port, PortDetails* details);
