#include "platform/linux/DeviceHandles.h"

#include <cstring>
#include <string>
#include <vector>

#include "platform/UsbRecords.h"
#include "platform/linux/DescriptorAnswers.h"
#include "platform/linux/DeviceNames.h"
#include "platform/linux/ErrorTexts.h"
#include "platform/linux/HubAnswers.h"
#include "platform/linux/ScanView.h"
#include "platform/linux/UsbTopology.h"
#include "platform/linux/UsbfsPrefetch.h"

namespace {

struct OpenDevice {
    bool inUse = false;
    bool controller = false;
    std::uint32_t bus = 0;  // a controller's bus
    UsbDevice hub;          // a hub's device
};

std::vector<OpenDevice> openDevices;

// Handle values as Windows hands them out: small multiples of four.
constexpr DeviceHandle firstHandle = 0x100;

DeviceHandle addOpenDevice(const OpenDevice& device) {
    std::size_t slot = 0;
    while (slot < openDevices.size() && openDevices[slot].inUse) ++slot;
    if (slot == openDevices.size()) openDevices.emplace_back();
    openDevices[slot] = device;
    openDevices[slot].inUse = true;
    return firstHandle + 4 * slot;
}

OpenDevice* openDeviceOf(DeviceHandle handle) {
    if (handle < firstHandle || (handle - firstHandle) % 4 != 0) return nullptr;
    const std::size_t slot = (handle - firstHandle) / 4;
    return slot < openDevices.size() && openDevices[slot].inUse ? &openDevices[slot] : nullptr;
}

// "HCD" and a decimal number: the position among the buses.
bool controllerIndex(const std::string& name, std::size_t* index) {
    if (name.size() < 4 || name.size() > 6 || name.compare(0, 3, "HCD") != 0 ||
        name.find_first_not_of("0123456789", 3) != std::string::npos)
        return false;
    *index = std::stoul(name.substr(3));
    return true;
}

std::uint32_t openByName(const std::string& name, OpenDevice* device) {
    std::size_t index = 0;
    if (controllerIndex(name, &index)) {
        const std::vector<std::uint32_t> buses = usbBusNumbers();
        if (index >= buses.size()) return ERROR_FILE_NOT_FOUND;
        UsbDevice rootHub;
        const int found = findUsbDevice(rootHubDeviceName(buses[index]), &rootHub);
        if (found != 0) return windowsErrorOfErrno(found);
        device->controller = true;
        device->bus = buses[index];
        return ERROR_SUCCESS;
    }
    // A hub opens only by the exact name the drivers gave it.
    const int found = findUsbDevice(sysfsNameOfHubName(name), &device->hub);
    if (found != 0) return windowsErrorOfErrno(found);
    return hubDeviceName(device->hub) == name ? ERROR_SUCCESS : ERROR_FILE_NOT_FOUND;
}

// Runs one answer on a copy of the caller's record, which must be whole.
template <typename Record, typename Answer>
std::uint32_t answerInto(void* record, std::uint32_t size, Answer answer) {
    if (size < sizeof(Record)) return ERROR_INSUFFICIENT_BUFFER;
    Record copy;
    std::memcpy(&copy, record, sizeof copy);
    const std::uint32_t status = answer(copy);
    if (status == ERROR_SUCCESS) std::memcpy(record, &copy, sizeof copy);
    return status;
}

std::uint32_t controllerRequest(const OpenDevice& device, std::uint32_t code, void* record, std::uint32_t size) {
    switch (code) {
    case IOCTL_GET_HCD_DRIVERKEY_NAME:
        return answerInto<USB_HCD_DRIVERKEY_NAME>(
            record, size, [&](USB_HCD_DRIVERKEY_NAME& r) { return answerDriverKeyName(device.bus, r); });
    case IOCTL_USB_GET_ROOT_HUB_NAME:
        return answerInto<USB_ROOT_HUB_NAME>(
            record, size, [&](USB_ROOT_HUB_NAME& r) { return answerRootHubName(device.bus, r); });
    default:
        return ERROR_INVALID_FUNCTION;
    }
}

std::uint32_t hubRequest(const OpenDevice& device, std::uint32_t code, void* record, std::uint32_t size) {
    const UsbDevice& hub = device.hub;
    switch (code) {
    case IOCTL_USB_GET_NODE_INFORMATION:
        return answerInto<USB_NODE_INFORMATION>(
            record, size, [&](USB_NODE_INFORMATION& r) { return answerNodeInformation(hub, r); });
    case IOCTL_USB_GET_NODE_CONNECTION_INFORMATION:
        return answerInto<USB_NODE_CONNECTION_INFORMATION>(
            record, size, [&](USB_NODE_CONNECTION_INFORMATION& r) { return answerConnectionInformation(hub, r); });
    case IOCTL_USB_GET_NODE_CONNECTION_NAME:
        return answerInto<USB_NODE_CONNECTION_NAME>(
            record, size, [&](USB_NODE_CONNECTION_NAME& r) { return answerConnectionName(hub, r); });
    case IOCTL_USB_GET_DESCRIPTOR_FROM_NODE_CONNECTION:
        return answerInto<USB_DESCRIPTOR_REQUEST>(
            record, size, [&](USB_DESCRIPTOR_REQUEST& r) { return answerDescriptorRequest(hub, r); });
    default:
        return ERROR_INVALID_FUNCTION;
    }
}

}  // namespace

DeviceHandle linuxOpenDevice(const char* path, std::uint32_t* lastError) {
    std::string name;
    const bool deviceName = path != nullptr && deviceNameOfPath(path, &name);
    OpenDevice device;
    *lastError = deviceName ? openByName(name, &device) : ERROR_FILE_NOT_FOUND;
    if (*lastError == ERROR_SUCCESS) return addOpenDevice(device);
    return invalidHandleValue;
}

bool linuxIoControl(DeviceHandle handle, std::uint32_t code, void* record, std::uint32_t size,
                    std::uint32_t* lastError) {
    const OpenDevice* device = openDeviceOf(handle);
    if (device == nullptr) *lastError = ERROR_INVALID_HANDLE;
    else if (record == nullptr) *lastError = ERROR_INVALID_PARAMETER;
    else if (device->controller) *lastError = controllerRequest(*device, code, record, size);
    else *lastError = hubRequest(*device, code, record, size);
    return *lastError == ERROR_SUCCESS;
}

void linuxCloseDevice(DeviceHandle handle) {
    if (OpenDevice* device = openDeviceOf(handle)) *device = OpenDevice{};
}

bool busOfControllerPath(const std::string& path, std::uint32_t* bus) {
    std::string name;
    std::size_t index = 0;
    if (!deviceNameOfPath(path, &name) || !controllerIndex(name, &index)) return false;
    const std::vector<std::uint32_t> buses = usbBusNumbers();
    if (index >= buses.size()) return false;
    *bus = buses[index];
    return true;
}

void closeAllDevices() {
    openDevices.clear();
    endPrefetch();
    endScanView();
}
