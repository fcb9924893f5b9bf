// String descriptors of the device at one hub port, and that device's
// language list.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/Platform.h"

// The language IDs of the device being examined, from its string descriptor
// 0. Absent until the first scan creates it; a first element of 0 (or no
// element) means "not loaded for this device".
extern std::optional<std::vector<std::uint16_t>> languageIds;

// Start of a scan: the list with one element 0, unless it exists already.
void createLanguageIdsIfAbsent();

// Start of every port: every element 0, the length kept.
void clearLanguageIds();

// The first element, 0 for an absent or empty list.
std::uint16_t firstLanguageId();

// Loads the list from string descriptor 0 unless it is loaded, and writes
// one report line per language.
void readLanguageIds(DeviceHandle hubHandle, std::uint32_t connectionIndex);

// The string, requested in the list's first language; empty when the request
// fails. Trailing spaces and NULs are dropped.
std::string readStringDescriptor(DeviceHandle hubHandle, std::uint32_t connectionIndex,
                                 std::uint8_t descriptorIndex);
