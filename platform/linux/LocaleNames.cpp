#include "platform/linux/LocaleNames.h"

#include <dlfcn.h>
#include <unicode/uloc.h>
#include <unicode/uvernum.h>

#include <cstring>
#include <map>
#include <optional>
#include <string>
#include <tuple>

#include "platform/Platform.h"
#include "platform/linux/AnsiText.h"

namespace {

constexpr int nameUnits = 260;

// ICU is opened at the first language name asked for, not at start-up: a
// scan without root never names a language, and loading ICU and the C++
// runtime it brings was most of a small scan's start-up. The headers
// rename every entry point with ICU's version (uloc_getDisplayName_72),
// so the names looked up are spelled by the same macros.
#define VORLANK_ICU_TEXT_OF(name) #name
#define VORLANK_ICU_TEXT(name) VORLANK_ICU_TEXT_OF(name)

struct IcuCalls {
    decltype(&uloc_getLocaleForLCID) getLocaleForLCID = nullptr;
    decltype(&uloc_getBaseName) getBaseName = nullptr;
    decltype(&uloc_getDisplayLanguage) getDisplayLanguage = nullptr;
    decltype(&uloc_getDisplayCountry) getDisplayCountry = nullptr;
    decltype(&uloc_getDisplayName) getDisplayName = nullptr;
    decltype(&uloc_getDefault) getDefault = nullptr;
};

template <typename Call>
bool lookUp(void* library, const char* name, Call* call) {
    *call = reinterpret_cast<Call>(dlsym(library, name));
    return *call != nullptr;
}

IcuCalls openIcu() {
    IcuCalls calls;
    void* const library = dlopen("libicuuc.so." VORLANK_ICU_TEXT(U_ICU_VERSION_MAJOR_NUM), RTLD_LAZY | RTLD_LOCAL);
    if (library == nullptr) return calls;
    const bool complete = lookUp(library, VORLANK_ICU_TEXT(uloc_getLocaleForLCID), &calls.getLocaleForLCID) &&
                          lookUp(library, VORLANK_ICU_TEXT(uloc_getBaseName), &calls.getBaseName) &&
                          lookUp(library, VORLANK_ICU_TEXT(uloc_getDisplayLanguage), &calls.getDisplayLanguage) &&
                          lookUp(library, VORLANK_ICU_TEXT(uloc_getDisplayCountry), &calls.getDisplayCountry) &&
                          lookUp(library, VORLANK_ICU_TEXT(uloc_getDisplayName), &calls.getDisplayName) &&
                          lookUp(library, VORLANK_ICU_TEXT(uloc_getDefault), &calls.getDefault);
    return complete ? calls : IcuCalls{};  // kept open for the run
}

// Null when ICU cannot be had: every language then has no names.
const IcuCalls* openedIcu() {
    static const IcuCalls calls = openIcu();
    return calls.getDisplayName != nullptr ? &calls : nullptr;
}

// The ICU locale of an LCID, without keywords; empty when there is none.
std::string localeOfLangId(const IcuCalls& calls, std::uint16_t langId) {
    char mapped[ULOC_FULLNAME_CAPACITY] = {};
    UErrorCode status = U_ZERO_ERROR;
    calls.getLocaleForLCID(langId, mapped, sizeof mapped - 1, &status);
    if (U_FAILURE(status)) return {};
    char base[ULOC_FULLNAME_CAPACITY] = {};
    status = U_ZERO_ERROR;
    calls.getBaseName(mapped, base, sizeof base - 1, &status);
    if (U_FAILURE(status)) return {};
    const std::string locale = base;
    return locale == "root" ? std::string() : locale;
}

// One display name as UTF-16; false when ICU fails.
bool displayName(const IcuCalls& calls, const std::string& locale, std::uint32_t lcType, UChar* name, int* length) {
    UErrorCode status = U_ZERO_ERROR;
    switch (lcType) {
    case localeEnglishLanguage:
        *length = calls.getDisplayLanguage(locale.c_str(), "en", name, nameUnits, &status);
        break;
    case localeEnglishCountry:
        *length = calls.getDisplayCountry(locale.c_str(), "en", name, nameUnits, &status);
        break;
    case localeLanguage:  // in the user's language: ICU's default locale, from the environment
        *length = calls.getDisplayName(locale.c_str(), nullptr, name, nameUnits, &status);
        break;
    default:
        return false;
    }
    return !U_FAILURE(status) && *length >= 0 && *length <= nameUnits;
}

// ICU's name as UTF-16LE bytes; empty optional when ICU has none.
std::optional<std::string> icuName(const IcuCalls& calls, std::uint16_t langId, std::uint32_t lcType) {
    const std::string locale = localeOfLangId(calls, langId);
    if (locale.empty()) return std::nullopt;
    UChar name[nameUnits + 1] = {};
    int length = 0;
    if (!displayName(calls, locale, lcType, name, &length)) return std::nullopt;
    std::string utf16le;  // ICU's UChar is host order; the conversion takes little-endian bytes
    for (int i = 0; i < length; ++i) {
        utf16le += static_cast<char>(name[i] & 0xFF);
        utf16le += static_cast<char>(name[i] >> 8);
    }
    return utf16le;
}

// A scan names the same few languages for every device: each name is asked
// of ICU once per language ID, kind and ICU default locale (the user's
// language, which names the full name).
const std::optional<std::string>& keptIcuName(const IcuCalls& calls, std::uint16_t langId, std::uint32_t lcType) {
    static std::map<std::tuple<std::uint16_t, std::uint32_t, std::string>, std::optional<std::string>> names;
    const auto key = std::make_tuple(langId, lcType, std::string(calls.getDefault()));
    const auto found = names.find(key);
    if (found != names.end()) return found->second;
    return names.emplace(key, icuName(calls, langId, lcType)).first->second;
}

}  // namespace

void linuxLocaleInfo(std::uint16_t langId, std::uint32_t lcType, char* buffer, std::uint32_t size) {
    const IcuCalls* const calls = openedIcu();
    if (calls == nullptr || buffer == nullptr) return;
    const std::optional<std::string>& name = keptIcuName(*calls, langId, lcType);
    if (!name) return;
    const std::string& utf16le = *name;
    const std::size_t length = utf16le.size() / 2;
    const std::string text = utf16ToLocaleText(reinterpret_cast<const unsigned char*>(utf16le.data()), length);
    if (text.size() >= size) return;
    std::memcpy(buffer, text.c_str(), text.size() + 1);
}
