#include "descriptors/StringDescriptors.h"

#include <algorithm>
#include <cstring>

#include "descriptors/DescriptorRequest.h"
#include "model/NodeTable.h"
#include "model/ValueText.h"

std::optional<std::vector<std::uint16_t>> languageIds;

namespace {

constexpr std::uint8_t stringDescriptorType = 3;
constexpr std::uint16_t stringDescriptorValue = 0x0300;  // wValue: type 3, index 0
constexpr std::uint32_t localeNameBytes = 260;
// The string text after bLength and bDescriptorType in the data area.
constexpr int stringTextMaxBytes = usbDescriptorDataBytes - 2;

// The buffer is zero-filled before every call, so a name the platform does
// not know reads as empty rather than as the name asked for before.
std::string localeName(std::uint16_t languageId, std::uint32_t lcType) {
    char buffer[localeNameBytes + 1] = {};
    platform->localeInfo(languageId, lcType, buffer, localeNameBytes);
    return std::string(buffer, strnlen(buffer, localeNameBytes));
}

std::string languageText(std::uint16_t languageId) {
    const std::string englishLanguage = localeName(languageId, localeEnglishLanguage);
    const std::string englishCountry = localeName(languageId, localeEnglishCountry);
    const std::string language = localeName(languageId, localeLanguage);
    return "0x" + hexText(languageId, 4) + " (" + decimalText(languageId) + ") " + englishLanguage + " (" +
           englishCountry + "), " + language;
}

}  // namespace

void createLanguageIdsIfAbsent() {
    if (!languageIds) languageIds.emplace(1, 0);
}

void clearLanguageIds() {
    if (languageIds) std::fill(languageIds->begin(), languageIds->end(), 0);
}

std::uint16_t firstLanguageId() { return languageIds && !languageIds->empty() ? languageIds->front() : 0; }

void readLanguageIds(DeviceHandle hubHandle, std::uint32_t connectionIndex) {
    if (firstLanguageId() != 0) return;
    USB_DESCRIPTOR_REQUEST request = descriptorRequest(connectionIndex, stringDescriptorValue, 0);
    std::uint32_t lastError = 0;
    if (!sendDescriptorRequest(hubHandle, request, &lastError)) {
        appendReportLine("Language id " + twoDigitText(0), "Error");
        return;
    }
    if (request.Data[1] != stringDescriptorType) return;

    const int count = request.Data[0] / 2 - 1;  // at most 126 IDs in the data area
    std::vector<std::uint16_t> ids;
    for (int i = 1; i <= count; ++i) {
        ids.push_back(static_cast<std::uint16_t>(request.Data[2 * i] | request.Data[2 * i + 1] << 8));
    }
    languageIds = ids;
    for (int i = 1; i <= count; ++i) {
        appendReportLine("Language id " + twoDigitText(i), languageText(ids[static_cast<std::size_t>(i - 1)]));
    }
}

std::string readStringDescriptor(DeviceHandle hubHandle, std::uint32_t connectionIndex,
                                 std::uint8_t descriptorIndex) {
    readLanguageIds(hubHandle, connectionIndex);
    USB_DESCRIPTOR_REQUEST request =
        descriptorRequest(connectionIndex, static_cast<std::uint16_t>(stringDescriptorValue + descriptorIndex),
                          firstLanguageId());
    std::uint32_t lastError = 0;
    if (!sendDescriptorRequest(hubHandle, request, &lastError)) {
        if (descriptorIndex != 0) {
            NodePlace& place = nodePlace(currentNode);
            ++place.failedStringRequests;
            place.lastStringError = lastError;
        }
        return std::string();
    }
    // A bLength of 0 or 1 holds no text at all.
    int textBytes = request.Data[0] - 2;
    if (textBytes < 0) textBytes = 0;
    if (textBytes > stringTextMaxBytes) textBytes = stringTextMaxBytes;
    std::string text = platform->wideToAnsi(&request.Data[2], static_cast<std::size_t>(textBytes) / 2);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\0')) text.pop_back();
    return text;
}
