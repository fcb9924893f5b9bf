// The walk of a set of descriptors as a device sends them (sysfs
// `descriptors`, an other-speed configuration): each descriptor by its
// bLength, nested as USB nests them.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "descriptors/decoding/FieldTable.h"

// The HID report descriptors the caller has, and which of them have found
// the HID descriptor of their interface.
struct HidReports {
    const std::map<std::uint8_t, std::string>* byInterface = nullptr;
    std::set<std::uint8_t> placed;
};

// Appends the set's descriptors to top: a device descriptor and each
// configuration there, interfaces and their descriptors inside them.
void walkDescriptorSet(std::string_view bytes, DecodeState state, HidReports& reports,
                       std::vector<DecodedDescriptor>& top);
