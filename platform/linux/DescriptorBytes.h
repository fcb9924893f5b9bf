// Walking the bytes of a sysfs `descriptors` file: the 18-byte device
// descriptor, then every configuration the kernel kept. Plain functions over
// the bytes, read by the table's answers and by the control request plan.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

inline constexpr std::size_t deviceDescriptorBytes = 18;

// Start offsets of every descriptor from `start`, walking by bLength; a
// bLength below 2 or past the end stops the walk.
std::vector<std::size_t> descriptorOffsets(const std::string& bytes, std::size_t start);

// [start, end) of every configuration: from its configuration descriptor to
// the next one, or to the end of the bytes.
std::vector<std::pair<std::size_t, std::size_t>> configurationRanges(const std::string& descriptors);

// The bytes of configuration `index` (0 = first) inside a `descriptors`
// file; empty when it has no such configuration.
std::string configurationBytes(const std::string& descriptors, std::size_t index);

// The configuration whose bConfigurationValue is `value`; empty when none.
std::string configurationWithValue(const std::string& descriptors, std::uint32_t value);
