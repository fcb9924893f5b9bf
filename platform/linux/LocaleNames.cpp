#include "platform/linux/LocaleNames.h"

#include <unicode/uloc.h>

#include <cstring>
#include <string>

#include "platform/Platform.h"
#include "platform/linux/AnsiText.h"

namespace {

constexpr int nameUnits = 260;

// The ICU locale of an LCID, without keywords; empty when there is none.
std::string localeOfLangId(std::uint16_t langId) {
    char mapped[ULOC_FULLNAME_CAPACITY] = {};
    UErrorCode status = U_ZERO_ERROR;
    uloc_getLocaleForLCID(langId, mapped, sizeof mapped - 1, &status);
    if (U_FAILURE(status)) return {};
    char base[ULOC_FULLNAME_CAPACITY] = {};
    status = U_ZERO_ERROR;
    uloc_getBaseName(mapped, base, sizeof base - 1, &status);
    if (U_FAILURE(status)) return {};
    const std::string locale = base;
    return locale == "root" ? std::string() : locale;
}

// One display name as UTF-16; false when ICU fails.
bool displayName(const std::string& locale, std::uint32_t lcType, UChar* name, int* length) {
    UErrorCode status = U_ZERO_ERROR;
    switch (lcType) {
    case localeEnglishLanguage:
        *length = uloc_getDisplayLanguage(locale.c_str(), "en", name, nameUnits, &status);
        break;
    case localeEnglishCountry:
        *length = uloc_getDisplayCountry(locale.c_str(), "en", name, nameUnits, &status);
        break;
    case localeLanguage:  // in the user's language: ICU's default locale, from the environment
        *length = uloc_getDisplayName(locale.c_str(), nullptr, name, nameUnits, &status);
        break;
    default:
        return false;
    }
    return !U_FAILURE(status) && *length >= 0 && *length <= nameUnits;
}

}  // namespace

void linuxLocaleInfo(std::uint16_t langId, std::uint32_t lcType, char* buffer, std::uint32_t size) {
    const std::string locale = localeOfLangId(langId);
    if (locale.empty() || buffer == nullptr) return;
    UChar name[nameUnits + 1] = {};
    int length = 0;
    if (!displayName(locale, lcType, name, &length)) return;
    std::string utf16le;  // ICU's UChar is host order; the conversion takes little-endian bytes
    for (int i = 0; i < length; ++i) {
        utf16le += static_cast<char>(name[i] & 0xFF);
        utf16le += static_cast<char>(name[i] >> 8);
    }
    const std::string text =
        utf16ToLocaleText(reinterpret_cast<const unsigned char*>(utf16le.data()), static_cast<std::size_t>(length));
    if (text.size() >= size) return;
    std::memcpy(buffer, text.c_str(), text.size() + 1);
}
