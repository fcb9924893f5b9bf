#include "model/ValueText.h"

std::string hexText(std::uint32_t value, int digits) {
    static const char hexDigits[] = "0123456789ABCDEF";
    std::string text;
    if (digits > 0) {
        text.assign(static_cast<std::size_t>(digits), '0');
        for (int i = digits - 1; i >= 0 && i >= digits - 8; --i) {
            text[static_cast<std::size_t>(i)] = hexDigits[value & 0xF];
            value >>= 4;
        }
        return text;
    }
    do {
        text.insert(text.begin(), hexDigits[value & 0xF]);
        value >>= 4;
    } while (value != 0);
    return text;
}

namespace {

// Digits of a magnitude, most significant first.
std::string magnitudeDigits(std::uint64_t magnitude) {
    std::string digits;
    do {
        digits.insert(digits.begin(), static_cast<char>('0' + magnitude % 10));
        magnitude /= 10;
    } while (magnitude != 0);
    return digits;
}

// The 15-significant-digit form: round half to even on the 16th digit only.
std::string scientificText(std::string digits) {
    int exponent = static_cast<int>(digits.size()) - 1;
    const char sixteenth = digits[15];
    digits.resize(15);
    const bool roundUp = sixteenth > '5' || (sixteenth == '5' && ((digits[14] - '0') % 2 == 1));
    if (roundUp) {
        int i = 14;
        while (i >= 0 && digits[static_cast<std::size_t>(i)] == '9') {
            digits[static_cast<std::size_t>(i)] = '0';
            --i;
        }
        if (i < 0) {
            digits.insert(digits.begin(), '1');
            digits.resize(15);
            ++exponent;
        } else {
            ++digits[static_cast<std::size_t>(i)];
        }
    }
    while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
    std::string text(1, digits[0]);
    if (digits.size() > 1) text += "." + digits.substr(1);
    return text + "E+" + std::to_string(exponent);
}

}  // namespace

std::string decimalText(std::int64_t value) {
    const bool negative = value < 0;
    const std::uint64_t magnitude =
        negative ? ~static_cast<std::uint64_t>(value) + 1 : static_cast<std::uint64_t>(value);
    std::string digits = magnitudeDigits(magnitude);
    if (digits.size() >= 16) digits = scientificText(digits);
    return negative ? "-" + digits : digits;
}

std::string spacedDecimalText(std::int64_t value) {
    return value >= 0 ? " " + decimalText(value) : decimalText(value);
}

std::string twoDigitText(std::int64_t value) {
    std::string text = decimalText(value);
    if (text.size() < 2) text.insert(text.begin(), '0');
    return text;
}
