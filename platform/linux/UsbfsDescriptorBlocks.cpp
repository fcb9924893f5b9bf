#include "platform/linux/UsbfsDescriptorBlocks.h"

#include <algorithm>
#include <cerrno>
#include <optional>

#include "platform/common/Utf16.h"
#include "platform/linux/SysfsFiles.h"
#include "platform/linux/UsbfsControl.h"

namespace {

constexpr std::uint8_t standardToHost = 0x80;
constexpr std::uint8_t hubClassToHost = 0xA0;
constexpr std::uint8_t portClassToHost = 0xA3;  // class request to "other": a hub's port
constexpr std::uint8_t getStatus = 0;
constexpr std::uint8_t getDescriptor = 6;

constexpr std::uint8_t stringType = 3;
constexpr std::uint8_t deviceQualifierType = 6;
constexpr std::uint8_t otherSpeedConfigurationType = 7;
constexpr std::uint8_t otgType = 9;
constexpr std::uint8_t debugType = 10;
constexpr std::uint8_t bosType = 15;
constexpr std::uint8_t hubType = 0x29;
constexpr std::uint8_t superSpeedHubType = 0x2A;

// usbfs takes at most a page of data in one control request.
constexpr std::uint16_t largestAnswer = 4096;
// A USB 2.0 hub descriptor with 255 ports; a SuperSpeed one is 12 bytes.
constexpr std::uint16_t hubDescriptorBytes = 71;
constexpr std::uint16_t superSpeedHubDescriptorBytes = 12;
// The kernel keeps at most 8 configurations of a device.
constexpr std::uint8_t mostConfigurations = 8;

std::uint16_t wordAt(const std::string& bytes, std::size_t at) {
    if (bytes.size() < at + 2) return 0;
    return static_cast<std::uint16_t>(static_cast<std::uint8_t>(bytes[at]) | static_cast<std::uint8_t>(bytes[at + 1])
                                                                                 << 8);
}

std::uint8_t byteAt(const std::string& bytes, std::size_t at) {
    return at < bytes.size() ? static_cast<std::uint8_t>(bytes[at]) : 0;
}

// The requests to one device. Once one may not be sent, none is: the rest
// would be refused alike, and each block is named as needing access. Once
// one times out, none is either: a device that does not answer costs one
// second, not one a block.
struct DeviceRequests {
    std::uint32_t bus = 0;
    std::uint32_t address = 0;
    bool permitted = true;
    bool answering = true;
    std::vector<std::string>* needsAccess = nullptr;
};

void nameAsNeedingAccess(DeviceRequests& device, const char* block) {
    if (device.needsAccess == nullptr) return;
    std::vector<std::string>& names = *device.needsAccess;
    if (std::find(names.begin(), names.end(), block) == names.end()) names.push_back(block);
}

// The answer, or nothing where the device refused or the request was not sent.
std::optional<std::string> ask(DeviceRequests& device, const UsbControlIn& request, const char* block) {
    if (device.permitted) {
        std::vector<std::uint8_t> data(request.wLength);
        int received = 0, errnoValue = 0;
        const UsbfsOutcome outcome =
            usbfsControlIn(device.bus, device.address, request, data.data(), &received, &errnoValue);
        if (outcome == UsbfsOutcome::answered)
            return std::string(reinterpret_cast<const char*>(data.data()), static_cast<std::size_t>(received));
        if (outcome == UsbfsOutcome::failed) return std::nullopt;
        device.permitted = false;
    }
    nameAsNeedingAccess(device, block);
    return std::nullopt;
}

std::optional<std::string> askDescriptor(DeviceRequests& device, std::uint8_t type, std::uint8_t index,
                                         std::uint16_t length, const char* block) {
    const auto value = static_cast<std::uint16_t>(type << 8 | index);
    return ask(device, {standardToHost, getDescriptor, value, 0, length}, block);
}

// A descriptor whose wTotalLength (bytes 2 and 3) covers what follows it:
// its head first, then as much of the whole as one request takes.
std::optional<std::string> askWholeDescriptor(DeviceRequests& device, std::uint8_t type, std::uint8_t index,
                                              std::uint16_t headLength, const char* block) {
    std::optional<std::string> head = askDescriptor(device, type, index, headLength, block);
    if (!head || head->size() < 4) return head;
    const std::uint16_t total = std::min(wordAt(*head, 2), largestAnswer);
    if (total <= head->size()) return head;
    return askDescriptor(device, type, index, total, block);
}

// What a device qualifier says the other speed has: each of its configurations.
void askHighSpeedBlocks(DeviceRequests& device, DescriptorBlocks* blocks) {
    blocks->deviceQualifier = askDescriptor(device, deviceQualifierType, 0, 10, "Device Qualifier");
    if (!blocks->deviceQualifier) {
        if (!device.permitted) nameAsNeedingAccess(device, "Other Speed Configuration");
        return;
    }
    const std::uint8_t count = std::min(byteAt(*blocks->deviceQualifier, 8), mostConfigurations);
    for (std::uint8_t index = 0; index < count; ++index) {
        std::optional<std::string> configuration =
            askWholeDescriptor(device, otherSpeedConfigurationType, index, 9, "Other Speed Configuration");
        if (configuration) blocks->otherSpeedConfigurations.push_back(std::move(*configuration));
    }
}

// The port count of the hub descriptor, else the kernel's.
std::uint32_t portCountOf(const UsbDevice& hub, const std::optional<std::string>& hubDescriptor) {
    if (hubDescriptor && hubDescriptor->size() > 2) return byteAt(*hubDescriptor, 2);
    std::uint32_t ports = 0;
    return readAttributeNumber(hub.folder, "maxchild", 10, &ports) == 0 ? std::min(ports, 255u) : 0;
}

void askHubBlocks(const UsbDevice& hub, DeviceRequests& device, DescriptorBlocks* blocks) {
    blocks->superSpeedHub = isSuperSpeed(hub);
    const std::uint16_t value = static_cast<std::uint16_t>((blocks->superSpeedHub ? superSpeedHubType : hubType) << 8);
    const std::uint16_t length = blocks->superSpeedHub ? superSpeedHubDescriptorBytes : hubDescriptorBytes;
    blocks->hubDescriptor = ask(device, {hubClassToHost, getDescriptor, value, 0, length}, "Hub Descriptor");
    const std::uint32_t ports = portCountOf(hub, blocks->hubDescriptor);
    // Ports are listed from 1 without a gap: the first that does not answer ends the list.
    for (std::uint32_t port = 1; port <= ports; ++port) {
        const std::optional<std::string> status =
            ask(device, {portClassToHost, getStatus, 0, static_cast<std::uint16_t>(port), 4}, "Hub Port Status");
        if (!status || status->size() < 4) break;
        blocks->hubPortStatus.push_back(wordAt(*status, 0) | static_cast<std::uint32_t>(wordAt(*status, 2)) << 16);
    }
}

bool requestsTo(const UsbDevice& device, std::vector<std::string>* needsAccess, DeviceRequests* requests) {
    requests->needsAccess = needsAccess;
    return readAttributeNumber(device.folder, "busnum", 10, &requests->bus) == 0 &&
           readAttributeNumber(device.folder, "devnum", 10, &requests->address) == 0;
}

// The text of a string descriptor, as far as its bLength and the answer go.
std::optional<std::string> stringText(const std::optional<std::string>& answer) {
    if (!answer || answer->size() < 2 || byteAt(*answer, 1) != stringType) return std::nullopt;
    const std::size_t length = std::min<std::size_t>(byteAt(*answer, 0), answer->size());
    if (length < 2) return std::nullopt;
    return utf16leToUtf8(reinterpret_cast<const unsigned char*>(answer->data()) + 2, (length - 2) / 2);
}

}  // namespace

void addUsbfsBlocks(const UsbDevice& device, DescriptorBlocks* blocks) {
    DeviceRequests requests;
    if (!requestsTo(device, &blocks->needsAccess, &requests)) return;
    const std::uint16_t bcdUsb = wordAt(blocks->descriptors, 2);
    if (bcdUsb >= 0x0200) askHighSpeedBlocks(requests, blocks);
    if (bcdUsb >= 0x0201) blocks->bos = askWholeDescriptor(requests, bosType, 0, 5, "BOS");
    blocks->deviceStatus = ask(requests, {standardToHost, getStatus, 0, 0, 2}, "Device Status");
    blocks->debug = askDescriptor(requests, debugType, 0, 4, "Debug");
    blocks->otg = askDescriptor(requests, otgType, 0, 5, "OTG");
    if (byteAt(blocks->descriptors, 4) == 9) askHubBlocks(device, requests, blocks);  // the hub class
}

bool readUsbfsStrings(const UsbDevice& device, const std::vector<std::uint8_t>& indices,
                      std::map<std::uint8_t, std::string>* strings) {
    DeviceRequests requests;
    if (!requestsTo(device, nullptr, &requests)) return false;
    const std::optional<std::string> languages = askDescriptor(requests, stringType, 0, 255, "String Descriptors");
    if (!requests.permitted) return false;
    if (!languages || languages->size() < 4 || byteAt(*languages, 1) != stringType) return true;
    const std::uint16_t language = wordAt(*languages, 2);
    for (const std::uint8_t index : indices) {
        if (index == 0) continue;
        const UsbControlIn request{standardToHost, getDescriptor, static_cast<std::uint16_t>(stringType << 8 | index),
                                   language, 255};
        if (const std::optional<std::string> text = stringText(ask(requests, request, "String Descriptors")))
            (*strings)[index] = *text;
    }
    return true;
}
