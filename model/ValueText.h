// The renderings every number in a report or item text goes through.
#pragma once

#include <cstdint>
#include <string>

// Uppercase hexadecimal; digits > 0 gives exactly that many low digits,
// 0 gives all significant digits ("0" for zero).
std::string hexText(std::uint32_t value, int digits);

// Decimal without sign space; 16 or more digits in the 15-digit scientific form.
std::string decimalText(std::int64_t value);

// As decimalText, with one leading space for values of 0 or more.
std::string spacedDecimalText(std::int64_t value);

// At least two decimal digits.
std::string twoDigitText(std::int64_t value);
