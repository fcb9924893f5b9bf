// The fuzz input read as a stream of choices: every read past the end gives
// zeros, so any input, even an empty one, decodes to something.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>

struct FuzzInput {
    const std::uint8_t* data;
    std::size_t size;
    std::size_t at = 0;

    std::uint8_t byte() { return at < size ? data[at++] : 0; }

    // Two bytes, little-endian.
    std::uint16_t word() {
        const std::uint16_t low = byte();
        return static_cast<std::uint16_t>(low | (byte() << 8));
    }

    // Up to count bytes, fewer at the end of the input.
    std::string bytes(std::size_t count) {
        count = std::min(count, size - at);
        const std::string taken(reinterpret_cast<const char*>(data + at), count);
        at += count;
        return taken;
    }

    // Everything not read yet.
    std::string rest() { return bytes(size - at); }
};
