// The walk over the downstream ports of one open hub.
#pragma once

#include <cstdint>
#include <string>

#include "platform/Platform.h"

// A node per port, its connection information and pipes in its report, and
// below it the connected device, or the hub and everything beyond it.
// hubPath is the path the hub was opened by: the place of its ports.
void scanHubPorts(DeviceHandle hubHandle, const std::string& hubPath, std::uint8_t portCount, std::int32_t hubDepth);
