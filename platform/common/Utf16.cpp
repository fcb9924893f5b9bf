#include "platform/common/Utf16.h"

#include "platform/common/Utf8.h"

Utf16Character utf16CharacterAt(const unsigned char* utf16le, std::size_t unitCount, std::size_t unit) {
    const std::uint32_t first = utf16UnitAt(utf16le, unit);
    if (isHighSurrogate(first) && unit + 1 < unitCount) {
        const std::uint32_t second = utf16UnitAt(utf16le, unit + 1);
        if (isLowSurrogate(second)) return {0x10000 + ((first - 0xD800) << 10) + (second - 0xDC00), 2, false};
    }
    return {first, 1, isHighSurrogate(first) || isLowSurrogate(first)};
}

Utf16Units utf16UnitsOf(std::uint32_t codePoint) {
    if (codePoint < 0x10000) return {{codePoint, 0}, 1};
    const std::uint32_t above = codePoint - 0x10000;
    return {{0xD800 | (above >> 10), 0xDC00 | (above & 0x3FF)}, 2};
}

void appendUtf16le(std::string& bytes, std::uint32_t codePoint) {
    const Utf16Units units = utf16UnitsOf(codePoint);
    for (std::size_t i = 0; i < units.count; ++i) {
        bytes += static_cast<char>(units.unit[i] & 0xFF);
        bytes += static_cast<char>(units.unit[i] >> 8);
    }
}

std::string utf16leToUtf8(const unsigned char* utf16le, std::size_t unitCount) {
    std::string text;
    for (std::size_t unit = 0; unit < unitCount;) {
        const Utf16Character character = utf16CharacterAt(utf16le, unitCount, unit);
        appendUtf8(text, character.unpaired ? 0xFFFD : character.codePoint);
        unit += character.units;
    }
    return text;
}
