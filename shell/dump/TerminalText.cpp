#include "shell/dump/TerminalText.h"

#include <cstdint>

namespace {

// Code points of the Windows-1252 bytes 0x80 to 0x9F. The five positions
// the code page leaves undefined stand for the C1 controls of their own
// value, as in Windows' table, and are escaped like every control.
const char16_t windows1252HighRow[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

bool isControl(std::uint32_t codePoint) {
    return codePoint < 0x20 || (codePoint >= 0x7F && codePoint <= 0x9F);
}

void addEscaped(std::string& text, unsigned char byte) {
    static const char hexDigits[] = "0123456789ABCDEF";
    text += "\\x";
    text += hexDigits[byte >> 4];
    text += hexDigits[byte & 0xF];
}

void addUtf8(std::string& text, std::uint32_t codePoint) {
    if (codePoint < 0x80) {
        text += static_cast<char>(codePoint);
    } else if (codePoint < 0x800) {
        text += static_cast<char>(0xC0 | (codePoint >> 6));
        text += static_cast<char>(0x80 | (codePoint & 0x3F));
    } else {
        text += static_cast<char>(0xE0 | (codePoint >> 12));
        text += static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F));
        text += static_cast<char>(0x80 | (codePoint & 0x3F));
    }
}

std::uint32_t windows1252CodePoint(unsigned char byte) {
    return byte >= 0x80 && byte <= 0x9F ? windows1252HighRow[byte - 0x80] : byte;
}

// The length of a well-formed UTF-8 sequence at line[i] (no overlong form,
// no surrogate, nothing past U+10FFFF), or 0; *codePoint gets its value.
std::size_t utf8Sequence(const std::string& line, std::size_t i, std::uint32_t* codePoint) {
    const unsigned char lead = static_cast<unsigned char>(line[i]);
    const std::size_t length = lead < 0x80 ? 1 : lead >= 0xC2 && lead <= 0xDF ? 2 : lead >= 0xE0 && lead <= 0xEF ? 3
                               : lead >= 0xF0 && lead <= 0xF4 ? 4 : 0;
    if (length == 0 || i + length > line.size()) return 0;
    std::uint32_t point = length == 1 ? lead : lead & (0x7F >> length);
    for (std::size_t k = 1; k < length; ++k) {
        const unsigned char next = static_cast<unsigned char>(line[i + k]);
        if ((next & 0xC0) != 0x80) return 0;
        point = (point << 6) | (next & 0x3F);
    }
    const std::uint32_t smallest[] = {0, 0, 0x80, 0x800, 0x10000};
    if (point < smallest[length] || point > 0x10FFFF || (point >= 0xD800 && point <= 0xDFFF)) return 0;
    *codePoint = point;
    return length;
}

std::string utf8TerminalText(const std::string& line) {
    std::string text;
    for (std::size_t i = 0; i < line.size();) {
        std::uint32_t point = 0;
        const std::size_t length = utf8Sequence(line, i, &point);
        if (length == 0 || (isControl(point) && point != '\t')) {
            addEscaped(text, static_cast<unsigned char>(line[i]));  // a byte at a time: each shows
            ++i;
        } else {
            text.append(line, i, length);
            i += length;
        }
    }
    return text;
}

}  // namespace

std::string terminalText(const std::string& line, TerminalBytes bytes) {
    if (bytes == TerminalBytes::utf8) return utf8TerminalText(line);
    std::string text;
    for (const char c : line) {
        const unsigned char byte = static_cast<unsigned char>(c);
        const std::uint32_t point = bytes == TerminalBytes::windows1252ToUtf8 ? windows1252CodePoint(byte) : byte;
        if (isControl(point) && point != '\t')
            addEscaped(text, byte);
        else if (bytes == TerminalBytes::windows1252ToUtf8)
            addUtf8(text, point);
        else
            text += c;
    }
    return text;
}

std::size_t terminalColumns(const std::string& shown, TerminalBytes bytes) {
    if (bytes == TerminalBytes::asTheyAre) return shown.size();
    std::size_t columns = 0;
    for (const char c : shown)
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++columns;
    return columns;
}
