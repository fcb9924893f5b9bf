// UTF-8 decoding and encoding shared by the text conversions.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// The length of the well-formed UTF-8 sequence at text[at] (no overlong
// form, no surrogate, nothing past U+10FFFF) with its code point in
// *codePoint; 0 when the bytes there are not one.
std::size_t decodeUtf8Sequence(std::string_view text, std::size_t at, std::uint32_t* codePoint);

void appendUtf8(std::string& text, std::uint32_t codePoint);
