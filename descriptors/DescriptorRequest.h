// The GET_DESCRIPTOR request that every descriptor read of a device sends
// through its hub.
#pragma once

#include <cstdint>

#include "platform/Platform.h"
#include "platform/UsbRecords.h"

// A zero-filled record asking the device at connectionIndex for the
// descriptor wValue (type and index) in language wIndex, a whole data area long.
USB_DESCRIPTOR_REQUEST descriptorRequest(std::uint32_t connectionIndex, std::uint16_t wValue,
                                         std::uint16_t wIndex);

// Sends it to the hub; false when the hub driver refuses.
bool sendDescriptorRequest(DeviceHandle hubHandle, USB_DESCRIPTOR_REQUEST& request, std::uint32_t* lastError);
