#include "platform/linux/AnsiText.h"

#include <iconv.h>
#include <langinfo.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <string_view>

#include "platform/common/Utf16.h"
#include "platform/common/Utf8.h"

namespace {

bool localeIsUtf8() { return std::string_view(nl_langinfo(CODESET)) == "UTF-8"; }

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

// Without a converter (an unknown character set): ASCII and "?".
std::string asciiOnly(const unsigned char* utf16le, std::size_t unitCount) {
    std::string text;
    for (std::size_t unit = 0; unit < unitCount;) {
        const Utf16Character character = utf16CharacterAt(utf16le, unitCount, unit);
        text += character.codePoint < 0x80 ? static_cast<char>(character.codePoint) : '?';
        unit += character.units;
    }
    return text;
}

// What iconv makes of UTF-16LE in a UTF-8 locale, without loading its
// UTF-16 module: every character as it is, "?" for a surrogate without its
// partner (iconv's EILSEQ, or EINVAL at the end).
std::string utf16ToUtf8(const unsigned char* utf16le, std::size_t unitCount) {
    std::string text;
    text.reserve(unitCount);
    for (std::size_t unit = 0; unit < unitCount;) {
        const Utf16Character character = utf16CharacterAt(utf16le, unitCount, unit);
        if (character.unpaired)
            text += '?';
        else
            appendUtf8(text, character.codePoint);
        unit += character.units;
    }
    return text;
}

}  // namespace

std::string utf16ToLocaleText(const unsigned char* utf16le, std::size_t unitCount) {
    if (localeIsUtf8()) return utf16ToUtf8(utf16le, unitCount);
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
        const std::size_t skipped = 2 * utf16CharacterAt(utf16le, unitCount, unit).units;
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
        appendUtf16le(utf16le, length == 0 ? 0xFFFD : codePoint);
        at += length == 0 ? 1 : length;
    }
    return utf16le;
}

std::string utf8ToLocaleText(const std::string& utf8) {
    // ASCII is itself in a UTF-8 locale: no round trip through UTF-16 for it.
    if (localeIsUtf8() &&
        std::all_of(utf8.begin(), utf8.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; }))
        return utf8;
    const std::string utf16le = utf8ToUtf16le(utf8);
    return utf16ToLocaleText(reinterpret_cast<const unsigned char*>(utf16le.data()), utf16le.size() / 2);
}
