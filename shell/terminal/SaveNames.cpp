#include "shell/terminal/SaveNames.h"

#include <climits>
#include <cwchar>

#include "shell/SaveFile.h"

std::string freeFileName(const std::string& stem, const std::string& extension) {
    std::string name = stem + extension;
    for (int n = 2; fileExists(name); ++n) name = stem + "-" + std::to_string(n) + extension;
    return name;
}

std::wstring wideText(const std::string& bytes) {
    std::wstring text;
    std::mbstate_t state{};
    for (std::size_t at = 0; at < bytes.size();) {
        wchar_t c = 0;
        const std::size_t length = std::mbrtowc(&c, bytes.data() + at, bytes.size() - at, &state);
        if (length == 0 || length > bytes.size() - at) {  // NUL, or a broken or cut sequence
            text += L'?';
            state = std::mbstate_t{};
            ++at;
            continue;
        }
        text += c;
        at += length;
    }
    return text;
}

std::string localeBytes(const std::wstring& text) {
    std::string bytes;
    std::mbstate_t state{};
    for (const wchar_t c : text) {
        char buffer[MB_LEN_MAX];
        const std::size_t length = std::wcrtomb(buffer, c, &state);
        if (length == static_cast<std::size_t>(-1)) {
            bytes += '?';
            state = std::mbstate_t{};
        } else {
            bytes.append(buffer, length);
        }
    }
    return bytes;
}
