// The report of every descriptor in a device's first configuration set.
#pragma once

#include <cstdint>

#include "platform/Platform.h"

void reportConfigurationDescriptor(DeviceHandle hubHandle, std::uint32_t connectionIndex);
