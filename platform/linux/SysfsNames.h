// The kernel's naming rules for USB devices, interfaces and ports in sysfs,
// in one place: every reader builds its names from these.
//
//   root hub of bus B    usbB        its interfaces  B-0:C.I
//   device on port P     B-P (below usbB), H.P (below hub H)
//   interfaces           NAME:C.I (configuration value C, interface I)
//   port P of hub H      H-portP (usbB-portP for a root hub), below H's interface 0
#pragma once

#include <cstdint>
#include <string>

// "usbB": true with the bus B.
bool busOfRootHubName(const std::string& name, std::uint32_t* bus);

std::string rootHubDeviceName(std::uint32_t bus);

// What hangs on port `port` of the hub: "1-2" on usb1, "1-2.3" on 1-2.
std::string deviceNameOnPort(const std::string& hubName, std::uint32_t port);

// The hub a device hangs on, by name: "1-2" for "1-2.3", "usb1" for "1-2";
// false for a root hub or anything that is no device's name.
bool hubOfDeviceName(const std::string& deviceName, std::string* hubName);

// The first part of a device's interface names: "1-2", "1-0" for usb1.
std::string interfaceStem(const std::string& deviceName);

// "1-2:1.0": interface `number` of configuration `configuration`.
std::string interfaceName(const std::string& deviceName, std::uint32_t configuration, std::uint32_t number);

// Whether `name` is one of the device's interfaces.
bool isInterfaceName(const std::string& name, const std::string& deviceName);

// The folder of port `port` of the hub, relative to the hub's own folder.
std::string portFolderPath(const std::string& hubName, std::uint32_t configuration, std::uint32_t port);
