// Finding a line in the text of an ID list without splitting it: the first
// line, from the text's first line on, that a test accepts. Shared by the
// USB ID list's look-ups and the Linux table's PCI ID list.
//
// The text is passed a word (8 bytes) at a time, looking for line ends with
// plain integer arithmetic: the lists are searched from their first line for
// every vendor asked, and in an emulated machine such code runs several
// times faster than the vector code of memchr or memmem.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace line_search {

constexpr std::uint64_t lowSevenBits = 0x7F7F7F7F7F7F7F7Full;

// The high bit of each byte of x that is 0, and of no other (no borrow
// runs from one byte into the next).
inline std::uint64_t zeroBytes(std::uint64_t x) { return ~(((x & lowSevenBits) + lowSevenBits) | x | lowSevenBits); }

inline std::uint64_t bytesEqualTo(std::uint64_t word, unsigned char c) {
    return zeroBytes(word ^ (0x0101010101010101ull * c));
}

}  // namespace line_search

// The start of the first line for which wanted(start) holds, or npos. Lines
// end at LF, and also at CR when carriageReturnEndsLines; a line start is
// the text's start and every place after a line end (which may be the end
// of the text: wanted is only asked about places inside it).
template <typename Wanted>
std::size_t firstLineWhere(std::string_view text, bool carriageReturnEndsLines, Wanted wanted) {
    const std::size_t size = text.size();
    if (size == 0) return std::string_view::npos;
    if (wanted(std::size_t{0})) return 0;
    std::size_t at = 0;
    // The bytes of a word are taken lowest address first.
    for (; std::endian::native == std::endian::little && at + 8 < size; at += 8) {
        std::uint64_t word = 0;
        std::memcpy(&word, text.data() + at, sizeof word);
        std::uint64_t ends = line_search::bytesEqualTo(word, '\n');
        if (carriageReturnEndsLines) ends |= line_search::bytesEqualTo(word, '\r');
        for (; ends != 0; ends &= ends - 1) {
            const std::size_t start = at + static_cast<std::size_t>(std::countr_zero(ends) / 8) + 1;
            if (wanted(start)) return start;
        }
    }
    for (; at + 1 < size; ++at) {
        const char c = text[at];
        if ((c == '\n' || (carriageReturnEndsLines && c == '\r')) && wanted(at + 1)) return at + 1;
    }
    return std::string_view::npos;
}
