// The names the Windows drivers give, built from sysfs so that each one
// leads back to its bus or hub: driver keys, root hub and hub names.
#pragma once

#include <cstdint>
#include <string>

#include "platform/linux/UsbTopology.h"

// The USB host controller setup class, as in every controller's driver key.
inline constexpr const char* usbControllerClassGuid = "{36fc9e60-c465-11cf-8056-444553540000}";
// GUID_DEVINTERFACE_USB_HUB, the last field of every hub name.
inline constexpr const char* usbHubInterfaceGuid = "{f18a0e88-c30c-11d0-8815-00a0c906bed8}";

// "{36fc9e60-...}\0001" for bus 1: the class and the bus as the instance.
std::string driverKeyNameOfBus(std::uint32_t bus);

// The bus of a driver key instance ("0001"); false when it names none.
bool busOfDriverKeyInstance(const std::string& instance, std::uint32_t* bus);

// The idVendor and idProduct of a device descriptor.
struct DeviceIds {
    std::uint16_t vendor;
    std::uint16_t product;
};
DeviceIds deviceIdsOf(const std::string& descriptors);

// "VID_vvvv&PID_pppp", uppercase hex, as in the hub's enumeration key.
std::string vendorProductText(const DeviceIds& ids);

// The hub's device name: USB#ROOT_HUB..#usbN#{guid} for a root hub,
// USB#VID_vvvv&PID_pppp#NAME#{guid} for any other hub; empty when the
// device is not a hub or its descriptors cannot be read.
std::string hubDeviceName(const UsbDevice& device);

// The sysfs name inside a hub name (its third "#" field).
std::string sysfsNameOfHubName(const std::string& hubName);

// The name in a device path: what follows "\\.\". False for another path.
bool deviceNameOfPath(const std::string& path, std::string* name);

// The sysfs name inside a hub's device path ("\\.\" and its name).
std::string sysfsNameOfHubPath(const std::string& hubPath);
