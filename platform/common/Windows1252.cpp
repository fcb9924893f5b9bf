#include "platform/common/Windows1252.h"

#include <cstdint>

#include "platform/common/Utf16.h"
#include "platform/common/Utf8.h"

namespace {

// Code points of the bytes 0x80 to 0x9F; the five undefined positions map
// to themselves, as in Windows' own table.
const char16_t highControlRow[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

char windows1252Byte(std::uint32_t codePoint) {
    if (codePoint < 0x80 || (codePoint >= 0xA0 && codePoint <= 0xFF)) return static_cast<char>(codePoint);
    for (int i = 0; i < 32; ++i)
        if (highControlRow[i] == codePoint) return static_cast<char>(0x80 + i);
    return '?';
}

}  // namespace

std::uint32_t windows1252CodePoint(unsigned char byte) {
    return byte >= 0x80 && byte <= 0x9F ? highControlRow[byte - 0x80] : byte;
}

std::string utf16ToWindows1252(const unsigned char* utf16le, std::size_t unitCount) {
    std::string text;
    text.reserve(unitCount);
    for (std::size_t i = 0; i < unitCount;) {
        const Utf16Character character = utf16CharacterAt(utf16le, unitCount, i);
        // A pair is one character outside 1252.
        text += character.units == 2 || character.unpaired ? '?' : windows1252Byte(character.codePoint);
        i += character.units;
    }
    return text;
}

std::string utf8ToWindows1252(const std::string& utf8) {
    std::string text;
    for (std::size_t i = 0; i < utf8.size();) {
        std::uint32_t codePoint = 0;
        const std::size_t length = decodeUtf8Sequence(utf8, i, &codePoint);
        text += length == 0 ? '?' : windows1252Byte(codePoint);
        i += length == 0 ? 1 : length;
    }
    return text;
}
