// The USB devices and hubs as sysfs shows them: buses, children on ports,
// descriptors and the active configuration's current settings.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/linux/DescriptorBytes.h"
#include "platform/linux/SysfsNames.h"

struct UsbDevice {
    std::string name;    // as in /sys/bus/usb/devices: "usb1", "1-2.3"
    std::string folder;  // its resolved sysfs folder
};

// The bus numbers that have a root hub, in numeric order (usb10 after usb9).
std::vector<std::uint32_t> usbBusNumbers();

// Returns 0, or the errno that finding the device gave.
int findUsbDevice(const std::string& name, UsbDevice* device);

// The device on port `port` of `hub`; 0, or ENOENT for an empty port.
int childOnPort(const UsbDevice& hub, std::uint32_t port, UsbDevice* child);

// The `descriptors` file: device descriptor then every configuration.
int readDeviceDescriptors(const UsbDevice& device, std::string* bytes);

// The sysfs `speed` text ("1.5", "12", "480", "5000", ...); empty when unreadable.
std::string speedText(const UsbDevice& device);

// 5000 Mb/s and above: hubs of this speed have the SuperSpeed hub descriptor.
bool isSuperSpeed(const UsbDevice& device);

// The sysfs bConfigurationValue; 0 when unconfigured or unreadable.
std::uint32_t activeConfigurationValue(const UsbDevice& device);

// An interface's current alternate setting, as the kernel selected it.
struct InterfaceSetting {
    std::uint8_t number;
    std::uint8_t iInterface;
    std::string folder;  // the interface's sysfs folder
};

// What the current alternate settings of one configuration hold.
struct CurrentSettings {
    std::uint8_t iConfiguration = 0;
    std::vector<InterfaceSetting> interfaces;  // in descriptor order
    std::vector<std::string> endpoints;        // 7 raw bytes each, endpoint 0 left out
};

// Walks one configuration's bytes, keeping the alternate settings that
// sysfs names as current (setting 0 where sysfs says nothing).
CurrentSettings currentSettingsOf(const UsbDevice& device, const std::string& configuration);

// A string whose text sysfs holds: the index the descriptors give it, and
// the attribute that holds its text (in the device's first language).
struct SysfsString {
    std::uint8_t index;
    std::string folder;
    const char* attribute;
};

// The device descriptor's strings (manufacturer, product, serial) and, when
// `configuration` is the active one, its own string and those of its current
// alternate settings, in the order they are searched. `descriptors` holds at
// least the device descriptor.
std::vector<SysfsString> sysfsStringsOf(const UsbDevice& device, const std::string& descriptors,
                                        const std::string& configuration);
