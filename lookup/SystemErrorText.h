// "Error N : message" for a system error number.
#pragma once

#include <cstdint>
#include <string>

std::string describeSystemError(std::uint32_t errorCode);
