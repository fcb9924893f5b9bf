// A port whose device is itself a hub: the hub's node, its report, and the
// walk over its own ports one level deeper.
#pragma once

#include <cstdint>

#include "platform/Platform.h"
#include "platform/UsbRecords.h"

void descendIntoHub(DeviceHandle hubHandle, std::uint32_t connectionIndex,
                    const USB_NODE_CONNECTION_INFORMATION& connection, std::int32_t hubDepth);
