// A device's descriptor blocks as the system gave them: plain bytes, for the
// decoded view beside the report (descriptors/decoding). A hosted platform
// fills them for a node's place (HostedPlatform.h); nothing in them is
// decoded, so the same blocks can be kept and given back later.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

struct DescriptorBlocks {
    // The device descriptor, then every configuration as the kernel fetched it
    // (sysfs `descriptors`).
    std::string descriptors;
    // What only control requests return; absent where the device refused or
    // the request could not be sent.
    std::optional<std::string> bos, deviceQualifier, deviceStatus, debug, otg, hubDescriptor;
    std::vector<std::string> otherSpeedConfigurations;
    std::vector<std::uint32_t> hubPortStatus;  // wPortStatus | wPortChange << 16 per port, from 1
    bool superSpeedHub = false;  // hub descriptor type 0x2A, and SuperSpeed port status bits
    std::map<std::uint8_t, std::string> hidReportDescriptors;  // by interface number: sysfs report_descriptor
    std::map<std::uint8_t, std::string> strings;  // string index -> UTF-8 text, where known
    // The optional blocks that could not be asked for without more rights
    // ("BOS", "Device Qualifier", ...), so that the view says so once.
    std::vector<std::string> needsAccess;
    std::string speed;  // sysfs `speed` ("1.5", "12", "480", "5000", ...); empty when unknown

    bool operator==(const DescriptorBlocks&) const = default;
};
