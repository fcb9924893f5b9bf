#include "platform/simulated/JsonEvents.h"

#include "platform/common/Utf8.h"
#include "platform/simulated/MachineJson.h"

namespace {

bool isPlainStringByte(char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte >= 0x20 && byte < 0x80 && c != '"' && c != '\\';
}

}  // namespace

bool JsonCursor::takeWord(std::string_view word) {
    if (text.compare(at, word.size(), word) != 0) return false;
    at += word.size();
    return true;
}

// A control character stands in a string only escaped; other bytes above
// ASCII only as well-formed UTF-8, as the JSON library takes them.
bool JsonCursor::readString(std::string* bytes) {
    bytes->clear();
    for (;;) {
        // The plain run up to the next quote, escape, control or non-ASCII byte, at once.
        std::size_t run = at;
        while (run < text.size() && isPlainStringByte(text[run])) ++run;
        bytes->append(text, at, run - at);
        at = run;
        if (at == text.size()) return false;
        if (take('"')) return true;
        if (take('\\')) {
            if (!readEscape(bytes)) return false;
            continue;
        }
        std::uint32_t point = 0;
        const std::size_t length =
            static_cast<unsigned char>(text[at]) < 0x80 ? 0 : decodeUtf8Sequence(text, at, &point);
        if (length == 0) return false;
        bytes->append(text, at, length);
        at += length;
    }
}

bool JsonCursor::readHexUnit(std::uint32_t* unit) {
    if (text.size() - at < 4) return false;
    *unit = 0;
    for (int i = 0; i < 4; ++i) {
        const int digit = hexDigitValue(text[at++]);
        if (digit < 0) return false;
        *unit = *unit * 16 + static_cast<std::uint32_t>(digit);
    }
    return true;
}

// After the backslash. A surrogate stands only as the first of a pair.
bool JsonCursor::readEscape(std::string* bytes) {
    if (atEnd()) return false;
    const char c = text[at++];
    switch (c) {
        case '"':
        case '\\':
        case '/': *bytes += c; return true;
        case 'b': *bytes += '\b'; return true;
        case 'f': *bytes += '\f'; return true;
        case 'n': *bytes += '\n'; return true;
        case 'r': *bytes += '\r'; return true;
        case 't': *bytes += '\t'; return true;
        case 'u': break;
        default: return false;
    }
    std::uint32_t point = 0;
    if (!readHexUnit(&point) || (point >= 0xDC00 && point <= 0xDFFF)) return false;
    if (point >= 0xD800 && point <= 0xDBFF) {
        std::uint32_t low = 0;
        if (!take('\\') || !take('u') || !readHexUnit(&low) || low < 0xDC00 || low > 0xDFFF) return false;
        point = 0x10000 + ((point - 0xD800) << 10) + (low - 0xDC00);
    }
    appendUtf8(*bytes, point);
    return true;
}

// 0, or digits without a leading 0; a fraction or an exponent is not taken.
JsonCursor::Number JsonCursor::readInteger(std::uint64_t* magnitude) {
    const bool negative = take('-');
    const std::size_t digits = at;
    *magnitude = 0;
    while (at < text.size() && text[at] >= '0' && text[at] <= '9') {
        const auto digit = static_cast<std::uint64_t>(text[at] - '0');
        if (*magnitude > (UINT64_MAX - digit) / 10) return Number::none;
        *magnitude = *magnitude * 10 + digit;
        ++at;
    }
    const std::size_t count = at - digits;
    if (count == 0 || (count > 1 && text[digits] == '0')) return Number::none;
    if (at < text.size() && (text[at] == '.' || text[at] == 'e' || text[at] == 'E')) return Number::none;
    if (negative && *magnitude > static_cast<std::uint64_t>(INT64_MAX) + 1) return Number::none;
    return negative ? Number::negativeNumber : Number::unsignedNumber;
}
