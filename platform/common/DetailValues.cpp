#include "platform/common/DetailValues.h"

#include "platform/common/Utf16.h"
#include "platform/common/Utf8.h"

std::string jsonUtf8String(const std::string& text) {
    static const char hex[] = "0123456789abcdef";
    std::string json = "\"";
    auto escape = [&](std::uint32_t unit) {
        json += "\\u";
        for (int shift = 12; shift >= 0; shift -= 4) json += hex[(unit >> shift) & 0xF];
    };
    for (std::size_t at = 0; at < text.size();) {
        std::uint32_t point = 0;
        std::size_t length = decodeUtf8Sequence(text, at, &point);
        if (length == 0) {
            point = 0xFFFD;
            length = 1;
        }
        at += length;
        if (point == '"' || point == '\\') {
            json += '\\';
            json += static_cast<char>(point);
        } else if (point >= 0x20 && point < 0x7F) {
            json += static_cast<char>(point);
        } else {
            const Utf16Units units = utf16UnitsOf(point);
            for (std::size_t i = 0; i < units.count; ++i) escape(units.unit[i]);
        }
    }
    return json + "\"";
}

DetailField textField(const std::string& key, const std::string& label, const std::string& text) {
    return {key, label, jsonUtf8String(text), text, {}};
}

DetailField numberField(const std::string& key, const std::string& label, std::uint32_t number,
                        const std::string& shown) {
    return {key, label, std::to_string(number), shown.empty() ? std::to_string(number) : shown, {}};
}
