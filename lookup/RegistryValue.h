// One named value of one registry key, read only, rendered as text.
#pragma once

#include <cstdint>
#include <string>

#include "platform/Platform.h"

// Registry type codes (REG_NONE, REG_SZ, ...), named so as not to collide
// with the macros of the Windows headers.
inline constexpr std::uint32_t regNone = 0;
inline constexpr std::uint32_t regSz = 1;
inline constexpr std::uint32_t regExpandSz = 2;
inline constexpr std::uint32_t regBinary = 3;
inline constexpr std::uint32_t regDword = 4;
inline constexpr std::uint32_t regMultiSz = 7;
inline constexpr std::uint32_t regQword = 11;

// Returns the status of the last registry call made (0 on success).
std::int32_t readRegistryValue(RegistryKey rootKey, const std::string& subKeyPath,
                               const std::string& valueName, std::string& valueText,
                               std::uint32_t& valueType);
