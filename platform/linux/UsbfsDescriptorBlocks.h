// The descriptor blocks only the device itself can give, asked by control
// requests through usbfs (UsbfsControl.h: write access, one second a
// request): device qualifier and other-speed configurations, BOS, device
// status, debug and OTG descriptors, a hub's descriptor and port status,
// and the strings in the device's first language.
//
// Where no request may be sent (no write access, a copied tree), the blocks
// the device would have been asked for are named in needsAccess instead.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "platform/DescriptorBlocks.h"
#include "platform/linux/UsbTopology.h"

// Adds what the device answers to *blocks; blocks->descriptors holds at least
// its device descriptor, which says which requests apply (a hub's, the
// high-speed ones from USB 2.00, BOS from USB 2.01).
void addUsbfsBlocks(const UsbDevice& device, DescriptorBlocks* blocks);

// The strings of these indices, in the first language of the device's
// string 0; an index it does not answer is left out. False when no request
// may be sent.
bool readUsbfsStrings(const UsbDevice& device, const std::vector<std::uint8_t>& indices,
                      std::map<std::uint8_t, std::string>* strings);
