// The device descriptor section of a device's report, and the device's name
// on its tree item.
#pragma once

#include <cstdint>

#include "platform/Platform.h"
#include "platform/UsbRecords.h"

void reportDeviceDescriptor(DeviceHandle hubHandle, std::uint32_t connectionIndex,
                            const USB_DEVICE_DESCRIPTOR& deviceDescriptor);
