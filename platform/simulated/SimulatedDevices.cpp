// Host controllers and hubs: opening a device path and answering its
// driver requests from the machine's device entries.
#include <algorithm>
#include <cstring>
#include <map>

#include "platform/UsbRecords.h"
#include "platform/WindowsCodes.h"
#include "platform/simulated/SimulatedMachine.h"
#include "platform/simulated/SimulatedOperations.h"

namespace {


// Each open handle with the path it was opened with. The device is looked
// up again on every request, so a handle kept across a reload does no harm.
std::map<DeviceHandle, std::string> openDevices;
DeviceHandle lastHandle = 0x100;

const SimulatedDevice* deviceOf(DeviceHandle handle) {
    const auto open = openDevices.find(handle);
    if (open == openDevices.end()) return nullptr;
    const auto device = simulatedMachine.devices.find(open->second);
    return device == simulatedMachine.devices.end() ? nullptr : &device->second;
}

bool failWith(std::uint32_t error, std::uint32_t* lastError) {
    *lastError = error;
    return false;
}

// A failed request writes nothing; a written answer never reaches past the record.
bool giveAnswer(const DriverAnswer& answer, void* record, std::uint32_t size, std::uint32_t* lastError) {
    if (answer.kind == DriverAnswer::Kind::missing) return failWith(ERROR_GEN_FAILURE, lastError);
    if (answer.kind == DriverAnswer::Kind::failure) return failWith(answer.error, lastError);
    if (answer.offset < size) {
        const std::size_t count = std::min<std::size_t>(answer.bytes.size(), size - answer.offset);
        std::memcpy(static_cast<unsigned char*>(record) + answer.offset, answer.bytes.data(), count);
    }
    *lastError = 0;
    return true;
}

// The request names its port in the record's first four bytes (ConnectionIndex).
const SimulatedPort* portOf(const SimulatedDevice& device, const void* record) {
    std::uint32_t connectionIndex = 0;
    std::memcpy(&connectionIndex, record, sizeof connectionIndex);
    const auto port = device.ports.find(connectionIndex);
    return port == device.ports.end() ? nullptr : &port->second;
}

bool answerDescriptor(const SimulatedPort& port, void* record, std::uint32_t size, std::uint32_t* lastError) {
    if (size < offsetof(USB_DESCRIPTOR_REQUEST, Data)) return failWith(ERROR_INSUFFICIENT_BUFFER, lastError);
    USB_SETUP_PACKET setup{};
    std::memcpy(&setup, static_cast<const unsigned char*>(record) + offsetof(USB_DESCRIPTOR_REQUEST, SetupPacket),
                sizeof setup);
    const auto descriptor = port.descriptors.find(descriptorKey(setup.wValue, setup.wIndex));
    if (descriptor == port.descriptors.end()) return failWith(ERROR_GEN_FAILURE, lastError);
    return giveAnswer(descriptor->second, record, size, lastError);
}

bool answerPortRequest(const SimulatedDevice& device, std::uint32_t code, void* record, std::uint32_t size,
                       std::uint32_t* lastError) {
    if (size < sizeof(std::uint32_t)) return failWith(ERROR_INSUFFICIENT_BUFFER, lastError);
    const SimulatedPort* port = portOf(device, record);
    if (port == nullptr) return failWith(ERROR_GEN_FAILURE, lastError);
    if (code == IOCTL_USB_GET_NODE_CONNECTION_INFORMATION)
        return giveAnswer(port->connectionInformation, record, size, lastError);
    if (code == IOCTL_USB_GET_NODE_CONNECTION_NAME) return giveAnswer(port->connectionName, record, size, lastError);
    return answerDescriptor(*port, record, size, lastError);
}

// The device's first listed handle that is not open, else one of our own.
DeviceHandle freeHandleFor(const SimulatedDevice& device) {
    for (const DeviceHandle listed : device.handles)
        if (openDevices.count(listed) == 0) return listed;
    do lastHandle += 4;
    while (openDevices.count(lastHandle) != 0);
    return lastHandle;
}

}  // namespace

DeviceHandle simulatedOpenDevice(const char* path, std::uint32_t* lastError) {
    const auto device = simulatedMachine.devices.find(path);
    if (device == simulatedMachine.devices.end()) {
        *lastError = ERROR_FILE_NOT_FOUND;
        return invalidHandleValue;
    }
    *lastError = device->second.openError;
    if (device->second.openFails) return invalidHandleValue;
    const DeviceHandle handle = freeHandleFor(device->second);
    openDevices[handle] = path;
    return handle;
}

bool simulatedIoControl(DeviceHandle handle, std::uint32_t code, void* record, std::uint32_t size,
                        std::uint32_t* lastError) {
    const SimulatedDevice* device = deviceOf(handle);
    if (device == nullptr) return failWith(ERROR_INVALID_HANDLE, lastError);
    switch (code) {
    case IOCTL_GET_HCD_DRIVERKEY_NAME:
        return giveAnswer(device->driverKeyName, record, size, lastError);
    case IOCTL_USB_GET_ROOT_HUB_NAME:
        // One code for both: a hub is asked with its 80-byte node record.
        static_assert(IOCTL_USB_GET_ROOT_HUB_NAME == IOCTL_USB_GET_NODE_INFORMATION);
        if (size == sizeof(USB_NODE_INFORMATION)) return giveAnswer(device->nodeInformation, record, size, lastError);
        return giveAnswer(device->rootHubName, record, size, lastError);
    case IOCTL_USB_GET_NODE_CONNECTION_INFORMATION:
    case IOCTL_USB_GET_NODE_CONNECTION_NAME:
    case IOCTL_USB_GET_DESCRIPTOR_FROM_NODE_CONNECTION:
        return answerPortRequest(*device, code, record, size, lastError);
    default:
        return failWith(ERROR_INVALID_FUNCTION, lastError);
    }
}

void simulatedCloseDevice(DeviceHandle handle) { openDevices.erase(handle); }
