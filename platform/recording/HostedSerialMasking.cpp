// Serial numbers out of the hosted section: the string the device
// descriptor names as the serial number becomes one "X" a character, in the
// strings the system kept and in those the device gave when asked, as the
// reports' serial numbers are masked.
#include <cstdint>

#include "platform/common/Utf8.h"
#include "platform/recording/Recording.h"

namespace {

constexpr std::size_t serialIndexOffset = 16;  // iSerialNumber in the device descriptor

// A byte that is no UTF-8 is a character of its own.
std::string maskedText(const std::string& utf8) {
    std::string masked;
    std::uint32_t codePoint = 0;
    for (std::size_t at = 0; at < utf8.size(); masked += 'X') {
        const std::size_t length = decodeUtf8Sequence(utf8, at, &codePoint);
        at += length == 0 ? 1 : length;
    }
    return masked;
}

void maskIndex(std::map<std::uint8_t, std::string>& strings, std::uint8_t index) {
    if (const auto found = strings.find(index); found != strings.end()) found->second = maskedText(found->second);
}

}  // namespace

void maskHostedSerialNumbers(HostedRecording& hosted) {
    for (auto& [key, blocks] : hosted.descriptorBlocks) {
        if (blocks.descriptors.size() <= serialIndexOffset) continue;
        const auto index = static_cast<std::uint8_t>(blocks.descriptors[serialIndexOffset]);
        if (index == 0) continue;
        maskIndex(blocks.strings, index);
        if (const auto asked = hosted.deviceStrings.find(key); asked != hosted.deviceStrings.end())
            maskIndex(asked->second, index);
    }
}
