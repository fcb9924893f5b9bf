// One named value of one registry key, read only, rendered as text.
#pragma once

#include <cstdint>
#include <string>

#include "platform/Platform.h"

inline constexpr std::uint32_t REG_NONE = 0;
inline constexpr std::uint32_t REG_SZ = 1;
inline constexpr std::uint32_t REG_EXPAND_SZ = 2;
inline constexpr std::uint32_t REG_BINARY = 3;
inline constexpr std::uint32_t REG_DWORD = 4;
inline constexpr std::uint32_t REG_MULTI_SZ = 7;
inline constexpr std::uint32_t REG_QWORD = 11;

// Returns the status of the last registry call made (0 on success).
std::int32_t readRegistryValue(RegistryKey rootKey, const std::string& subKeyPath,
                               const std::string& valueName, std::string& valueText,
                               std::uint32_t& valueType);
