#include "platform/linux/DescriptorAnswers.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "platform/common/Utf16.h"
#include "platform/linux/AnsiText.h"
#include "platform/linux/ErrorTexts.h"
#include "platform/linux/HubAnswers.h"
#include "platform/linux/ScanView.h"
#include "platform/linux/SysfsFiles.h"
#include "platform/linux/UsbfsControl.h"

namespace {

constexpr std::uint8_t deviceType = 1;
constexpr std::uint8_t configurationType = 2;
constexpr std::uint8_t stringType = 3;
// A string descriptor's text: bLength is one byte, so 126 UTF-16 units at most.
constexpr std::size_t stringTextBytes = 252;

std::string stringDescriptorOf(const std::string& utf8) {
    std::string text = utf8ToUtf16le(utf8);
    if (text.size() > stringTextBytes) {
        text.resize(stringTextBytes);
        const auto* units = reinterpret_cast<const unsigned char*>(text.data());
        if (isHighSurrogate(utf16UnitAt(units, text.size() / 2 - 1))) text.resize(text.size() - 2);  // half a pair
    }
    return std::string{static_cast<char>(2 + text.size()), static_cast<char>(stringType)} + text;
}

// The sources of the device the last string was asked of, kept for the view:
// the scan reads a device's strings one after another. Configuration and
// interface strings count only when the first configuration, the one the
// report shows, is the active one.
const std::vector<SysfsString>& keptStringSources(const UsbDevice& device, const std::string& descriptors) {
    static std::uint64_t keptView = 0;
    static std::string keptFolder;
    static std::vector<SysfsString> kept;
    const std::uint64_t view = scanViewGeneration();
    if (view == 0 || view != keptView || device.folder != keptFolder) {
        kept = sysfsStringsOf(device, descriptors, configurationBytes(descriptors, 0));
        keptView = view;
        keptFolder = device.folder;
    }
    return kept;
}

// What an unprivileged reader can say: the kernel's copies of the strings.
// String 0, and any index sysfs holds no text for, read as access denied.
std::uint32_t sysfsString(const UsbDevice& device, const std::string& descriptors, std::uint8_t index,
                          std::string* answer) {
    if (index == 0) return ERROR_ACCESS_DENIED;
    for (const SysfsString& source : keptStringSources(device, descriptors)) {
        std::string text;
        if (source.index != index || readAttributeText(source.folder, source.attribute, &text) != 0) continue;
        *answer = stringDescriptorOf(text);
        return ERROR_SUCCESS;
    }
    return ERROR_ACCESS_DENIED;
}

// Asks the device itself; *sent is false where usbfs may not be used.
std::uint32_t deviceAnswer(const UsbDevice& device, const USB_SETUP_PACKET& setup, std::size_t limit,
                           std::string* answer, bool* sent) {
    std::uint32_t bus = 0, address = 0;
    *sent = false;
    if (readAttributeNumber(device.folder, "busnum", 10, &bus) != 0 ||
        readAttributeNumber(device.folder, "devnum", 10, &address) != 0)
        return ERROR_SUCCESS;
    std::uint8_t data[usbDescriptorDataBytes] = {};
    const UsbControlIn request{setup.bmRequest, setup.bRequest, setup.wValue, setup.wIndex,
                               static_cast<std::uint16_t>(limit)};
    int received = 0, errnoValue = 0;
    const UsbfsOutcome outcome = usbfsControlIn(bus, address, request, data, &received, &errnoValue);
    if (outcome == UsbfsOutcome::notPermitted) return ERROR_SUCCESS;
    *sent = true;
    if (outcome == UsbfsOutcome::failed) return windowsErrorOfErrno(errnoValue);
    answer->assign(reinterpret_cast<const char*>(data), static_cast<std::size_t>(received));
    return ERROR_SUCCESS;
}

std::uint32_t descriptorAnswer(const UsbDevice& device, const std::string& descriptors,
                               const USB_SETUP_PACKET& setup, std::size_t limit, std::string* answer) {
    const std::uint8_t type = static_cast<std::uint8_t>(setup.wValue >> 8);
    const std::uint8_t index = static_cast<std::uint8_t>(setup.wValue & 0xFF);
    if (type == deviceType) {
        *answer = descriptors.substr(0, sizeof(USB_DEVICE_DESCRIPTOR));
        return ERROR_SUCCESS;
    }
    if (type == configurationType) {
        *answer = configurationBytes(descriptors, index);
        return answer->empty() ? ERROR_GEN_FAILURE : ERROR_SUCCESS;
    }
    bool sent = false;
    const std::uint32_t status = deviceAnswer(device, setup, limit, answer, &sent);
    if (sent) return status;
    if (type == stringType) return sysfsString(device, descriptors, index, answer);
    return ERROR_GEN_FAILURE;  // what a stalled request gives
}

}  // namespace

std::uint32_t answerDescriptorRequest(const UsbDevice& hub, USB_DESCRIPTOR_REQUEST& record) {
    const USB_SETUP_PACKET setup = record.SetupPacket;
    // Standard GET_DESCRIPTOR from the device is all the scan asks for.
    if (setup.bmRequest != 0x80 || setup.bRequest != 6) return ERROR_INVALID_PARAMETER;
    const PortDevice& connected = deviceOnPort(hub, record.ConnectionIndex);
    if (connected.status != ERROR_SUCCESS) return connected.status;
    if (!connected.present) return ERROR_DEVICE_NOT_CONNECTED;

    const std::size_t limit = std::min<std::size_t>(setup.wLength, usbDescriptorDataBytes);
    std::string answer;
    const std::uint32_t result = descriptorAnswer(connected.device, connected.descriptors, setup, limit, &answer);
    if (result != ERROR_SUCCESS) return result;
    std::memcpy(record.Data, answer.data(), std::min(answer.size(), limit));
    return ERROR_SUCCESS;
}
