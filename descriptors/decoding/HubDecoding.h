// The hub descriptor (USB 2.0 11.23.2.1, USB 3.2 10.15.2.1) and the status of
// each port (USB 2.0 11.24.2.7, USB 3.2 10.16.2.6).
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "descriptors/decoding/FieldTable.h"

DecodedDescriptor decodeHubDescriptor(std::string_view bytes, bool superSpeed, const DecodeState& state);

// One field per port, "Port 1" on: wPortStatus | wPortChange << 16.
DecodedDescriptor decodeHubPortStatus(const std::vector<std::uint32_t>& ports, bool superSpeed);
