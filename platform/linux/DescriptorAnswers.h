// IOCTL_USB_GET_DESCRIPTOR_FROM_NODE_CONNECTION: the device and
// configuration descriptors from the kernel's copy in sysfs, strings from
// the device through usbfs where the user may, else from sysfs texts.
#pragma once

#include <cstdint>

#include "platform/UsbRecords.h"
#include "platform/linux/UsbTopology.h"

// Fills record.Data as the device would answer; 0 or the Windows error.
std::uint32_t answerDescriptorRequest(const UsbDevice& hub, USB_DESCRIPTOR_REQUEST& record);
