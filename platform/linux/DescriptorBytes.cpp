#include "platform/linux/DescriptorBytes.h"

namespace {

constexpr std::uint8_t configurationType = 2;

std::uint8_t byteAt(const std::string& bytes, std::size_t offset) { return static_cast<std::uint8_t>(bytes[offset]); }

}  // namespace

std::vector<std::size_t> descriptorOffsets(const std::string& bytes, std::size_t start) {
    std::vector<std::size_t> offsets;
    for (std::size_t at = start; at + 2 <= bytes.size();) {
        const std::size_t length = byteAt(bytes, at);
        if (length < 2) break;
        offsets.push_back(at);
        at += length;
    }
    return offsets;
}

std::vector<std::pair<std::size_t, std::size_t>> configurationRanges(const std::string& descriptors) {
    std::vector<std::pair<std::size_t, std::size_t>> ranges;
    for (const std::size_t at : descriptorOffsets(descriptors, deviceDescriptorBytes)) {
        if (byteAt(descriptors, at + 1) != configurationType) continue;
        if (!ranges.empty()) ranges.back().second = at;
        ranges.emplace_back(at, descriptors.size());
    }
    return ranges;
}

std::string configurationBytes(const std::string& descriptors, std::size_t index) {
    const auto ranges = configurationRanges(descriptors);
    if (index >= ranges.size()) return {};
    return descriptors.substr(ranges[index].first, ranges[index].second - ranges[index].first);
}

std::string configurationWithValue(const std::string& descriptors, std::uint32_t value) {
    if (value == 0) return {};  // unconfigured
    for (const auto& [start, end] : configurationRanges(descriptors)) {
        // bConfigurationValue is byte 5 of the configuration descriptor.
        if (end - start > 5 && byteAt(descriptors, start + 5) == value) return descriptors.substr(start, end - start);
    }
    return {};
}
