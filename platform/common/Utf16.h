// UTF-16LE coding shared by the text conversions: surrogate pairs read and
// written in one place.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

inline bool isHighSurrogate(std::uint32_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
inline bool isLowSurrogate(std::uint32_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

// The code unit at index `unit` of little-endian bytes (no alignment assumed).
inline std::uint32_t utf16UnitAt(const unsigned char* utf16le, std::size_t unit) {
    return static_cast<std::uint32_t>(utf16le[2 * unit] | (utf16le[2 * unit + 1] << 8));
}

// The character that starts at unit `unit` of unitCount units: a surrogate
// pair is one character of two units; a surrogate without its partner is
// one unit, marked unpaired, its code point the unit itself.
struct Utf16Character {
    std::uint32_t codePoint;
    std::size_t units;
    bool unpaired;
};
Utf16Character utf16CharacterAt(const unsigned char* utf16le, std::size_t unitCount, std::size_t unit);

// The units of a code point: one, or a surrogate pair above U+FFFF.
struct Utf16Units {
    std::uint32_t unit[2];
    std::size_t count;
};
Utf16Units utf16UnitsOf(std::uint32_t codePoint);

// Appends the code point's units, little-endian.
void appendUtf16le(std::string& bytes, std::uint32_t codePoint);

// UTF-8 of little-endian UTF-16 units; a surrogate without its partner
// becomes U+FFFD.
std::string utf16leToUtf8(const unsigned char* utf16le, std::size_t unitCount);
