// The control requests a scan sends to one device, worked out from the
// device's sysfs `descriptors` before the walk reaches it, so that they can
// be sent ahead (UsbfsPrefetch.h) and the answers be waiting.
//
// The plan mirrors the scan's own reading: the hub descriptor of a hub, then
// the string descriptors the reports read, each while no language is known
// preceded by the language list (string 0), whose first ID the next strings
// are asked in. A plan that differs from what the scan asks costs only a
// request sent ahead in vain: every answer is served to the scan only for
// the very request it makes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct UsbControlIn {
    std::uint8_t bmRequestType;  // direction bit set: device to host
    std::uint8_t bRequest;
    std::uint16_t wValue;
    std::uint16_t wIndex;
    std::uint16_t wLength;
    bool operator==(const UsbControlIn&) const = default;
};

inline constexpr std::uint8_t hubDescriptorType = 0x29;
inline constexpr std::uint8_t superSpeedHubDescriptorType = 0x2A;

struct DeviceRequestPlan {
    bool hubDescriptor = false;
    std::uint8_t hubDescriptorKind = hubDescriptorType;
    std::vector<std::uint8_t> stringIndexes;  // in the order the scan reads them
};

// A root hub is asked for its hub descriptor alone; another hub for its hub
// descriptor, then the strings of its configuration and of its device
// descriptor; any other device for the strings of its device descriptor,
// then those of its first configuration.
DeviceRequestPlan requestPlanOf(const std::string& descriptors, bool rootHub, bool superSpeed);

// The requests as usbfs gets them.
UsbControlIn hubDescriptorRequest(std::uint8_t descriptorKind);
UsbControlIn stringRequest(std::uint8_t index, std::uint16_t languageId);

// The language the scan reads from a language list answer (the first ID);
// 0 when it reads none and so asks for the list again before the next string.
std::uint16_t languageOfAnswer(const std::uint8_t* data, int received);

// The area a descriptor answer lands in: the scan's data area.
inline constexpr int descriptorAnswerBytes = 255;

// Sends the plan's requests in the scan's order. send(request, data) fills
// data (descriptorAnswerBytes, zero-filled) and returns the bytes received,
// or -1 when the request failed.
template <typename Send>
void sendPlannedRequests(const DeviceRequestPlan& plan, Send send) {
    std::uint8_t data[descriptorAnswerBytes] = {};
    if (plan.hubDescriptor) send(hubDescriptorRequest(plan.hubDescriptorKind), data);
    std::uint16_t language = 0;
    for (const std::uint8_t index : plan.stringIndexes) {
        if (language == 0) {
            std::uint8_t list[descriptorAnswerBytes] = {};
            language = languageOfAnswer(list, send(stringRequest(0, 0), list));
        }
        std::uint8_t text[descriptorAnswerBytes] = {};
        send(stringRequest(index, language), text);
    }
}
