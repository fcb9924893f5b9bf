// The host controller and hub driver answers, from sysfs and usbfs. Each
// fills the caller's record as the Windows driver does and returns 0 or the
// Windows error number of the failure.
#pragma once

#include <cstdint>
#include <string>

#include "platform/UsbRecords.h"
#include "platform/linux/UsbTopology.h"

std::uint32_t answerDriverKeyName(std::uint32_t bus, USB_HCD_DRIVERKEY_NAME& record);
std::uint32_t answerRootHubName(std::uint32_t bus, USB_ROOT_HUB_NAME& record);

std::uint32_t answerNodeInformation(const UsbDevice& hub, USB_NODE_INFORMATION& record);
std::uint32_t answerConnectionInformation(const UsbDevice& hub, USB_NODE_CONNECTION_INFORMATION& record);
std::uint32_t answerConnectionName(const UsbDevice& hub, USB_NODE_CONNECTION_NAME& record);

// The device at a hub port, with its `descriptors`.
struct PortDevice {
    std::uint32_t status = 0;  // 0, or the Windows error (a port the hub does not have, unreadable descriptors)
    bool present = false;  // false: an empty port
    UsbDevice device;
    std::string descriptors;
};
// Valid until the next call. The scan asks every request of a port in turn,
// so within a view the last port's answer is kept and given again.
const PortDevice& deviceOnPort(const UsbDevice& hub, std::uint32_t port);
