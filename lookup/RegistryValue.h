// One named value of one registry key, read only, rendered as text.
#pragma once

#include <cstdint>
#include <string>

#include "platform/Platform.h"
#include "platform/WindowsCodes.h"

// Returns the status of the last registry call made (0 on success).
std::int32_t readRegistryValue(RegistryKey rootKey, const std::string& subKeyPath,
                               const std::string& valueName, std::string& valueText,
                               std::uint32_t& valueType);
