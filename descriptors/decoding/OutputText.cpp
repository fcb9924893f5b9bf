#include "descriptors/decoding/OutputText.h"

#include <cstdint>
#include <cstdio>

#include "platform/common/Utf8.h"

namespace {

bool isControl(std::uint32_t codePoint) { return codePoint < 0x20 || (codePoint >= 0x7F && codePoint < 0xA0); }

void appendEscape(std::string& out, const char* format, unsigned value) {
    char escape[16];
    std::snprintf(escape, sizeof escape, format, value);
    out += escape;
}

// Calls each(codePoint, length) for every well-formed sequence and
// each(byte, 0) for every byte that begins none.
template <typename Each>
void forEachCodePoint(std::string_view text, Each each) {
    std::size_t at = 0;
    while (at < text.size()) {
        const auto lead = static_cast<unsigned char>(text[at]);
        if (lead < 0x80) {  // most of every text
            each(std::uint32_t{lead}, std::size_t{1}, at++);
            continue;
        }
        std::uint32_t codePoint = 0;
        const std::size_t length = decodeUtf8Sequence(text, at, &codePoint);
        if (length == 0) {
            each(static_cast<unsigned char>(text[at]), std::size_t{0}, at);
            ++at;
        } else {
            each(codePoint, length, at);
            at += length;
        }
    }
}

}  // namespace

std::string textViewSafe(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    forEachCodePoint(text, [&](std::uint32_t codePoint, std::size_t length, std::size_t at) {
        if (length == 0 || isControl(codePoint))
            appendEscape(out, "\\x%02x", length == 0 ? codePoint : codePoint & 0xFF);
        else
            out.append(text.substr(at, length));
    });
    return out;
}

void appendJsonQuoted(std::string& out, std::string_view text) {
    out += '"';
    forEachCodePoint(text, [&](std::uint32_t codePoint, std::size_t length, std::size_t) {
        if (length == 0) codePoint = 0xFFFD;
        if (codePoint == '"' || codePoint == '\\') {
            out += '\\';
            out += static_cast<char>(codePoint);
        } else if (codePoint >= 0x20 && codePoint < 0x7F) {
            out += static_cast<char>(codePoint);
        } else if (codePoint < 0x10000) {
            appendEscape(out, "\\u%04x", codePoint);
        } else {
            const std::uint32_t offset = codePoint - 0x10000;
            appendEscape(out, "\\u%04x", 0xD800 + (offset >> 10));
            appendEscape(out, "\\u%04x", 0xDC00 + (offset & 0x3FF));
        }
    });
    out += '"';
}

std::string jsonQuoted(std::string_view text) {
    std::string out;
    appendJsonQuoted(out, text);
    return out;
}
