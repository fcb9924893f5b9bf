#include "shell/dump/TerminalText.h"

#include <cstdint>

#include "model/ReportLines.h"
#include "platform/common/Utf8.h"
#include "platform/common/Windows1252.h"

namespace {

bool isControl(std::uint32_t codePoint) {
    return codePoint < 0x20 || (codePoint >= 0x7F && codePoint <= 0x9F);
}

void addEscaped(std::string& text, unsigned char byte) {
    static const char hexDigits[] = "0123456789ABCDEF";
    text += "\\x";
    text += hexDigits[byte >> 4];
    text += hexDigits[byte & 0xF];
}

std::string utf8TerminalText(const std::string& line) {
    std::string text;
    for (std::size_t i = 0; i < line.size();) {
        std::uint32_t point = 0;
        const std::size_t length = decodeUtf8Sequence(line, i, &point);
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
            appendUtf8(text, point);
        else
            text += c;
    }
    return text;
}

std::string shownInText(std::string_view line, bool forTerminal, TerminalBytes bytes) {
    return forTerminal ? terminalText(std::string(line), bytes) : withLineBreaksEscaped(line);
}

std::size_t terminalColumns(const std::string& shown, TerminalBytes bytes) {
    if (bytes == TerminalBytes::asTheyAre) return shown.size();
    std::size_t columns = 0;
    for (const char c : shown)
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++columns;
    return columns;
}
