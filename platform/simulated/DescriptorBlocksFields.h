// The members of DescriptorBlocks by their names in a capture's "hosted"
// section, for the writer (the recording table) and the reader (the
// simulated table) alike, so that the two cannot name a block differently.
#pragma once

#include <optional>
#include <string>

#include "platform/DescriptorBlocks.h"

struct OptionalBlockField {
    const char* name;
    std::optional<std::string> DescriptorBlocks::*block;
};

// The blocks only control requests return: a member where the system gave it.
inline constexpr OptionalBlockField optionalBlockFields[] = {
    {"bos", &DescriptorBlocks::bos},
    {"deviceQualifier", &DescriptorBlocks::deviceQualifier},
    {"deviceStatus", &DescriptorBlocks::deviceStatus},
    {"debug", &DescriptorBlocks::debug},
    {"otg", &DescriptorBlocks::otg},
    {"hubDescriptor", &DescriptorBlocks::hubDescriptor},
};
