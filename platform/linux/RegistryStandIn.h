// The registry of the Linux table: the two values the scan reads, made
// from sysfs and the system's PCI ID list. Every other key is missing.
//
//   HKLM\SYSTEM\CurrentControlSet\Control\Class\<driver key>  "DriverDesc"
//       the controller's PCI vendor and device names, else the root hub's product
//   HKLM\SYSTEM\ControlSet001\Enum\USB\VID_vvvv&PID_pppp\<sysfs name>  "DeviceDesc"
//       the hub's product text
#pragma once

#include <cstdint>
#include <string>

#include "platform/Platform.h"

std::int32_t linuxRegistryOpenKey(RegistryKey root, const char* subKeyPath, RegistryKey* key);
std::int32_t linuxRegistryQueryValue(RegistryKey key, const char* valueName, std::uint32_t* type,
                                     std::uint8_t* data, std::uint32_t* size);
void linuxRegistryCloseKey(RegistryKey key);

// Forgets every open key (a new run).
void closeAllRegistryKeys();

// "Vendor Device" of a PCI ID pair in a pci.ids text file; empty when the
// file or either entry is missing.
std::string pciDeviceName(const std::string& listPath, std::uint16_t vendor, std::uint16_t device);
