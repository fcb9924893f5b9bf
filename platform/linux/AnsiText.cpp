#include "platform/linux/AnsiText.h"

#include <iconv.h>
#include <langinfo.h>

#include <cerrno>
#include <cstdint>

#include "platform/common/Utf8.h"

namespace {

// One converter, reopened only when LC_CTYPE's character set changes.
iconv_t converterToLocale() {
    static iconv_t converter = reinterpret_cast<iconv_t>(-1);
    static std::string openedFor;
    const std::string codeset = nl_langinfo(CODESET);
    if (codeset != openedFor) {
        if (converter != reinterpret_cast<iconv_t>(-1)) iconv_close(converter);
        converter = iconv_open(codeset.c_str(), "UTF-16LE");
        openedFor = codeset;
    }
    return converter;
}

std::uint32_t unitAt(const unsigned char* bytes) { return bytes[0] | (bytes[1] << 8); }

bool isHighSurrogate(std::uint32_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool isLowSurrogate(std::uint32_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

// Units of the character at `unit`: 2 for a surrogate pair, else 1.
std::size_t characterUnits(const unsigned char* utf16le, std::size_t unit, std::size_t unitCount) {
    return isHighSurrogate(unitAt(utf16le + 2 * unit)) && unit + 1 < unitCount &&
                   isLowSurrogate(unitAt(utf16le + 2 * unit + 2))
               ? 2
               : 1;
}

// Without a converter (an unknown character set): ASCII and "?".
std::string asciiOnly(const unsigned char* utf16le, std::size_t unitCount) {
    std::string text;
    for (std::size_t unit = 0; unit < unitCount; unit += characterUnits(utf16le, unit, unitCount)) {
        const std::uint32_t value = unitAt(utf16le + 2 * unit);
        text += value < 0x80 ? static_cast<char>(value) : '?';
    }
    return text;
}

void appendUnit(std::string& utf16le, std::uint32_t unit) {
    utf16le += static_cast<char>(unit & 0xFF);
    utf16le += static_cast<char>(unit >> 8);
}

void appendCodePoint(std::string& utf16le, std::uint32_t codePoint) {
    if (codePoint < 0x10000) {
        appendUnit(utf16le, codePoint);
        return;
    }
    codePoint -= 0x10000;
    appendUnit(utf16le, 0xD800 | (codePoint >> 10));
    appendUnit(utf16le, 0xDC00 | (codePoint & 0x3FF));
}

}  // namespace

std::string utf16ToLocaleText(const unsigned char* utf16le, std::size_t unitCount) {
    const iconv_t converter = converterToLocale();
    if (converter == reinterpret_cast<iconv_t>(-1)) return asciiOnly(utf16le, unitCount);
    iconv(converter, nullptr, nullptr, nullptr, nullptr);  // a fresh shift state

    std::string text;
    char output[256];
    char* in = const_cast<char*>(reinterpret_cast<const char*>(utf16le));
    std::size_t inLeft = 2 * unitCount;
    while (inLeft > 0) {
        char* out = output;
        std::size_t outLeft = sizeof output;
        const std::size_t result = iconv(converter, &in, &inLeft, &out, &outLeft);
        text.append(output, static_cast<std::size_t>(out - output));
        if (result != static_cast<std::size_t>(-1) || errno == E2BIG) continue;
        // EILSEQ or EINVAL: the character here cannot be converted.
        const std::size_t unit = unitCount - inLeft / 2;
        const std::size_t skipped = 2 * characterUnits(utf16le, unit, unitCount);
        text += '?';
        in += skipped;
        inLeft -= skipped;
    }
    return text;
}

std::string utf8ToUtf16le(const std::string& utf8) {
    std::string utf16le;
    for (std::size_t at = 0; at < utf8.size();) {
        std::uint32_t codePoint = 0;
        const std::size_t length = decodeUtf8Sequence(utf8, at, &codePoint);
        appendCodePoint(utf16le, length == 0 ? 0xFFFD : codePoint);
        at += length == 0 ? 1 : length;
    }
    return utf16le;
}

std::string utf8ToLocaleText(const std::string& utf8) {
    const std::string utf16le = utf8ToUtf16le(utf8);
    return utf16ToLocaleText(reinterpret_cast<const unsigned char*>(utf16le.data()), utf16le.size() / 2);
}
