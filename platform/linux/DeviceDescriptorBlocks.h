// A device's raw descriptor blocks for the decoded view, by its sysfs name:
// what sysfs holds for everyone (the descriptors the kernel fetched, the
// speed, the strings it keeps, the HID report descriptors of the interfaces
// a HID driver is bound to), then what control requests add where they may
// be sent (UsbfsDescriptorBlocks.h).
//
// Everything in sysfs is read through the table's guarded reads
// (SysfsFiles.h), so inside a scan's view nothing the scan read is read
// again, and a copied tree is only read.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "platform/DescriptorBlocks.h"

// False when the tree has no such device or its descriptors cannot be read.
bool readDescriptorBlocks(const std::string& deviceName, DescriptorBlocks* blocks);

// The device's strings of these indices through usbfs; false when no
// request may be sent, or the tree has no such device.
bool readDeviceStrings(const std::string& deviceName, const std::vector<std::uint8_t>& indices,
                       std::map<std::uint8_t, std::string>* strings);
