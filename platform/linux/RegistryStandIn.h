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
