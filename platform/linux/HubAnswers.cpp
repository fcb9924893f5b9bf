#include "platform/linux/HubAnswers.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "platform/linux/DeviceNames.h"
#include "platform/linux/ErrorTexts.h"
#include "platform/linux/ScanView.h"
#include "platform/linux/SysfsFiles.h"
#include "platform/linux/UsbfsControl.h"

namespace {

static_assert(sizeof(USB_HUB_DESCRIPTOR) == 71, "the hub descriptor request asks for the whole record");

// A driver name in the record's 255-byte area: UTF-16LE with its NUL, cut
// where the area ends. Returns the byte size of the whole name with its NUL,
// which ActualLength adds to the record's head.
std::uint32_t writeName(std::uint8_t* area, const std::string& name) {
    std::memset(area, 0, usbNameBytes);
    for (std::size_t i = 0; i < name.size() && 2 * i + 1 < static_cast<std::size_t>(usbNameBytes); ++i)
        area[2 * i] = static_cast<std::uint8_t>(name[i]);  // the names are ASCII
    return static_cast<std::uint32_t>(2 * (name.size() + 1));
}

// The hub descriptor straight from the hub; false when it cannot be asked.
bool hubDescriptorFromDevice(const UsbDevice& hub, USB_HUB_DESCRIPTOR& descriptor) {
    std::uint32_t bus = 0, device = 0;
    if (readAttributeNumber(hub.folder, "busnum", 10, &bus) != 0 ||
        readAttributeNumber(hub.folder, "devnum", 10, &device) != 0)
        return false;
    const std::uint8_t type = isSuperSpeed(hub) ? superSpeedHubDescriptorType : hubDescriptorType;
    std::uint8_t answer[sizeof(USB_HUB_DESCRIPTOR)] = {};
    const UsbControlIn request = hubDescriptorRequest(type);
    int received = 0, errnoValue = 0;
    // A refusal or a short answer falls back to sysfs: the kernel's hub
    // driver knows the port count, so the ports stay visible.
    if (usbfsControlIn(bus, device, request, answer, &received, &errnoValue) != UsbfsOutcome::answered ||
        received < 7)
        return false;
    std::memcpy(&descriptor, answer, std::min(sizeof answer, static_cast<std::size_t>(received)));
    return true;
}

}  // namespace

std::uint32_t answerDriverKeyName(std::uint32_t bus, USB_HCD_DRIVERKEY_NAME& record) {
    record.ActualLength = 4 + writeName(record.DriverKeyName, driverKeyNameOfBus(bus));
    return ERROR_SUCCESS;
}

std::uint32_t answerRootHubName(std::uint32_t bus, USB_ROOT_HUB_NAME& record) {
    UsbDevice rootHub;
    const int found = findUsbDevice(rootHubDeviceName(bus), &rootHub);
    if (found != 0) return windowsErrorOfErrno(found);
    const std::string name = hubDeviceName(rootHub);
    if (name.empty()) return ERROR_GEN_FAILURE;
    record.ActualLength = 4 + writeName(record.RootHubName, name);
    return ERROR_SUCCESS;
}

std::uint32_t answerNodeInformation(const UsbDevice& hub, USB_NODE_INFORMATION& record) {
    USB_NODE_INFORMATION answer{};  // NodeType 0: UsbHub
    if (!hubDescriptorFromDevice(hub, answer.HubDescriptor)) {
        std::uint32_t ports = 0;
        const int read = readAttributeNumber(hub.folder, "maxchild", 10, &ports);
        if (read != 0) return windowsErrorOfErrno(read);
        answer.HubDescriptor.bDescriptorType = isSuperSpeed(hub) ? superSpeedHubDescriptorType : hubDescriptorType;
        answer.HubDescriptor.bNumberOfPorts = static_cast<std::uint8_t>(ports > 255 ? 255 : ports);
    }
    record = answer;
    return ERROR_SUCCESS;
}

namespace {

std::uint32_t findDeviceOnPort(const UsbDevice& hub, std::uint32_t port, PortDevice* found) {
    std::uint32_t ports = 0;
    if (port == 0 || (readAttributeNumber(hub.folder, "maxchild", 10, &ports) == 0 && port > ports))
        return ERROR_INVALID_PARAMETER;
    found->present = childOnPort(hub, port, &found->device) == 0;
    if (!found->present) return ERROR_SUCCESS;
    const int read = readDeviceDescriptors(found->device, &found->descriptors);
    if (read != 0) return windowsErrorOfErrno(read);
    // Without its device descriptor the device cannot be described at all.
    return found->descriptors.size() < sizeof(USB_DEVICE_DESCRIPTOR) ? ERROR_GEN_FAILURE : ERROR_SUCCESS;
}

struct KeptPort {
    std::uint64_t view = 0;
    std::string hubFolder;
    std::uint32_t port = 0;
    PortDevice answer;
};

}  // namespace

const PortDevice& deviceOnPort(const UsbDevice& hub, std::uint32_t port) {
    static KeptPort kept;
    const std::uint64_t view = scanViewGeneration();
    if (view != 0 && kept.view == view && kept.port == port && kept.hubFolder == hub.folder) return kept.answer;
    kept = KeptPort{view, hub.folder, port, PortDevice{}};
    kept.answer.status = findDeviceOnPort(hub, port, &kept.answer);
    return kept.answer;
}

std::uint32_t answerConnectionInformation(const UsbDevice& hub, USB_NODE_CONNECTION_INFORMATION& record) {
    const std::uint32_t port = record.ConnectionIndex;
    const PortDevice& connected = deviceOnPort(hub, port);
    if (connected.status != ERROR_SUCCESS) return connected.status;
    const bool present = connected.present;
    const UsbDevice& child = connected.device;
    const std::string& descriptors = connected.descriptors;

    // The driver rewrites the whole head; pipe entries only as far as it lists them.
    std::memset(&record, 0, connectionInformationHeadBytes);
    record.ConnectionIndex = port;
    if (!present) return ERROR_SUCCESS;  // ConnectionStatus 0: NoDeviceConnected

    std::memcpy(&record.DeviceDescriptor, descriptors.data(), sizeof(USB_DEVICE_DESCRIPTOR));
    const std::uint32_t configurationValue = activeConfigurationValue(child);
    record.CurrentConfigurationValue = static_cast<std::uint8_t>(configurationValue);
    record.LowSpeed = speedText(child) == "1.5" ? 1 : 0;
    record.DeviceIsHub = record.DeviceDescriptor.bDeviceClass == 0x09 ? 1 : 0;
    std::uint32_t address = 0;
    if (readAttributeNumber(child.folder, "devnum", 10, &address) == 0)
        record.DeviceAddress = static_cast<std::uint16_t>(address);
    record.ConnectionStatus = 1;  // DeviceConnected

    const CurrentSettings settings = currentSettingsOf(child, configurationWithValue(descriptors, configurationValue));
    std::uint32_t pipes = 0;
    for (const std::string& endpoint : settings.endpoints) {
        if (pipes == usbMaxPipes) break;
        USB_PIPE_INFO pipe{};
        std::memcpy(&pipe.EndpointDescriptor, endpoint.data(), sizeof(USB_ENDPOINT_DESCRIPTOR));
        std::memcpy(&record.PipeList[pipes++], &pipe, sizeof pipe);
    }
    record.NumberOfOpenPipes = pipes;
    return ERROR_SUCCESS;
}

std::uint32_t answerConnectionName(const UsbDevice& hub, USB_NODE_CONNECTION_NAME& record) {
    const PortDevice& connected = deviceOnPort(hub, record.ConnectionIndex);
    if (connected.status != ERROR_SUCCESS) return connected.status;
    // Windows names hubs only: an empty port or another device gets an empty name.
    const std::string name = connected.present ? hubDeviceName(connected.device) : std::string();
    record.ActualLength = 8 + writeName(record.NodeName, name);
    return ERROR_SUCCESS;
}
