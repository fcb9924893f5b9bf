#include "platform/simulated/DeviceAnswers.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <span>

#include "platform/UsbRecords.h"
#include "platform/common/Utf16.h"
#include "platform/common/Windows1252.h"
#include "platform/simulated/MachineFields.h"

namespace {

using OwnFormReader = bool (*)(MachineReading&, const Json&, const std::string&, DriverAnswer*);

const Json* findMember(const Json& object, const char* name) {
    const auto found = object.find(name);
    return found == object.end() ? nullptr : &*found;
}

DriverAnswer writtenAnswer(std::size_t offset, std::string bytes) {
    DriverAnswer answer;
    answer.kind = DriverAnswer::Kind::write;
    answer.offset = offset;
    answer.bytes = std::move(bytes);
    return answer;
}

template <typename Record>
std::string recordBytes(const Record& record, std::size_t from, std::size_t count) {
    return std::string(reinterpret_cast<const char*>(&record) + from, count);
}

bool readFailure(MachineReading& reading, const Json& value, const std::string& at, DriverAnswer* answer) {
    answer->kind = DriverAnswer::Kind::failure;
    return readErrorNumber(reading, value, at, &answer->error);
}

// Every answer may be an error or the driver's raw bytes from the record's
// first byte; otherwise it has its own form.
bool readAnswer(MachineReading& reading, const Json& value, const std::string& at, OwnFormReader readOwnForm,
                DriverAnswer* answer) {
    if (isErrorAnswer(value)) return readFailure(reading, value, at, answer);
    if (isHexAnswer(value)) {
        std::string bytes;
        if (!readHexBytes(reading, value["hex"], memberPlace(at, "hex"), &bytes)) return false;
        *answer = writtenAnswer(0, std::move(bytes));
        return true;
    }
    return readOwnForm(reading, value, at, answer);
}

/* --- Names --- */

std::string utf16leWithNul(const std::string& utf8) {
    std::string bytes;
    for (const char32_t point : codePointsOf(utf8)) appendUtf16le(bytes, point);
    appendUtf16le(bytes, 0);
    return bytes;
}

// A name record's reply: ActualLength (the size the whole name needs) at
// lengthOffset, then as many code units as the 255 name bytes hold.
bool readNameText(MachineReading& reading, const Json& value, const std::string& at, std::size_t lengthOffset,
                  DriverAnswer* answer) {
    std::string utf8;
    if (!readText(reading, value, at, &utf8)) return false;
    std::string name = utf16leWithNul(utf8);
    const auto actualLength = static_cast<std::uint32_t>(lengthOffset + sizeof(std::uint32_t) + name.size());
    name.resize(std::min<std::size_t>(name.size(), usbNameBytes - usbNameBytes % 2));
    std::string bytes(sizeof actualLength, '\0');
    std::memcpy(bytes.data(), &actualLength, sizeof actualLength);
    *answer = writtenAnswer(lengthOffset, bytes + name);
    return true;
}

bool readControllerName(MachineReading& reading, const Json& value, const std::string& at, DriverAnswer* answer) {
    return readNameText(reading, value, at, offsetof(USB_HCD_DRIVERKEY_NAME, ActualLength), answer);
}

bool readConnectionName(MachineReading& reading, const Json& value, const std::string& at, DriverAnswer* answer) {
    return readNameText(reading, value, at, offsetof(USB_NODE_CONNECTION_NAME, ActualLength), answer);
}

/* --- Records from fields --- */

// A number the object may lack (it then stays as it was).
bool readOptionalInteger(MachineReading& reading, const Json& object, const std::string& at, const char* name,
                         std::uint64_t* number) {
    const Json* value = findMember(object, name);
    return value == nullptr || readInteger(reading, *value, memberPlace(at, name), number);
}

// Each field's number into its bytes of the record, little-endian, cut to
// their width; a field the object lacks stays 0.
bool readNumberFields(MachineReading& reading, const Json& object, const std::string& at,
                      std::span<const RecordField> fields, void* record) {
    for (const RecordField& field : fields) {
        std::uint64_t number = 0;
        if (!readOptionalInteger(reading, object, at, field.name, &number)) return false;
        std::memcpy(static_cast<unsigned char*>(record) + field.offset, &number, field.width);  // both little-endian
    }
    return true;
}

// A byte-string field: padded with zeros or cut to the record's width.
bool readBytesField(MachineReading& reading, const Json& object, const std::string& at, const char* name,
                    void* target, std::size_t width) {
    const Json* value = findMember(object, name);
    std::string bytes;
    if (value != nullptr && !readHexBytes(reading, *value, memberPlace(at, name), &bytes)) return false;
    bytes.resize(width, '\0');
    std::memcpy(target, bytes.data(), width);
    return true;
}

bool readNodeInformation(MachineReading& reading, const Json& value, const std::string& at, DriverAnswer* answer) {
    if (!expectObject(reading, value, at)) return false;
    USB_NODE_INFORMATION record{};
    if (!readNumberFields(reading, value, at, nodeInformationFields, &record)) return false;
    *answer = writtenAnswer(0, recordBytes(record, 0, sizeof record));
    return true;
}

bool readPipe(MachineReading& reading, const Json& value, const std::string& at, USB_PIPE_INFO* pipe) {
    if (!expectObject(reading, value, at)) return false;
    return readBytesField(reading, value, at, "endpoint", &pipe->EndpointDescriptor, sizeof pipe->EndpointDescriptor) &&
           readNumberFields(reading, value, at, {&scheduleOffsetField, 1}, pipe);
}

// Every listed pipe is checked; the first 32 fit the record.
bool readPipes(MachineReading& reading, const Json& object, const std::string& at,
               USB_NODE_CONNECTION_INFORMATION* record, std::size_t* listed) {
    *listed = 0;
    const Json* pipes = findMember(object, "pipes");
    if (pipes == nullptr) return true;
    const std::string place = memberPlace(at, "pipes");
    if (!pipes->is_array()) return machineFault(reading, place, "expected a list");
    for (std::size_t i = 0; i < pipes->size(); ++i) {
        USB_PIPE_INFO pipe{};
        if (!readPipe(reading, (*pipes)[i], elementPlace(place, i), &pipe)) return false;
        if (i < usbMaxPipes) record->PipeList[i] = pipe;
    }
    *listed = pipes->size();
    return true;
}

bool readConnectionInformation(MachineReading& reading, const Json& value, const std::string& at,
                               DriverAnswer* answer) {
    if (!expectObject(reading, value, at)) return false;
    USB_NODE_CONNECTION_INFORMATION record{};
    std::size_t listed = 0;
    if (!readPipes(reading, value, at, &record, &listed)) return false;
    record.NumberOfOpenPipes = static_cast<std::uint32_t>(listed);
    if (!readBytesField(reading, value, at, "deviceDescriptor", &record.DeviceDescriptor,
                        sizeof record.DeviceDescriptor) ||
        !readNumberFields(reading, value, at, connectionInformationFields, &record))
        return false;
    if (findMember(value, openPipesField.name) != nullptr && !readNumberFields(reading, value, at, {&openPipesField, 1}, &record))
        return false;
    // ConnectionIndex stays as the caller set it; the head and the listed pipes follow it.
    const std::size_t from = offsetof(USB_NODE_CONNECTION_INFORMATION, DeviceDescriptor);
    const std::size_t pipes = std::min<std::size_t>(listed, usbMaxPipes);
    *answer = writtenAnswer(from, recordBytes(record, from, connectionInformationHeadBytes - from +
                                                               pipes * sizeof(USB_PIPE_INFO)));
    return true;
}

/* --- Descriptors --- */

}  // namespace

bool readDescriptorKey(MachineReading& reading, const std::string& key, const std::string& at,
                       std::uint32_t* result) {
    std::uint16_t wValue = 0;
    std::uint16_t wIndex = 0;
    MachineReading halves;  // one message for the whole key, not for a half
    const bool shaped = key.size() == 9 && key[4] == ':' && readHexKey(halves, key.substr(0, 4), at, &wValue) &&
                        readHexKey(halves, key.substr(5), at, &wIndex);
    if (!shaped) return machineFault(reading, at, "the key must be wValue:wIndex, four hexadecimal digits each");
    *result = descriptorKey(wValue, wIndex);
    return true;
}

namespace {

// The bytes the device returns go to the data area; what lies past its 255
// bytes is dropped.
DriverAnswer descriptorDataAnswer(std::string bytes) {
    bytes.resize(std::min<std::size_t>(bytes.size(), usbDescriptorDataBytes));
    return writtenAnswer(offsetof(USB_DESCRIPTOR_REQUEST, Data), std::move(bytes));
}

}  // namespace

bool readDescriptorAnswer(MachineReading& reading, const Json& value, const std::string& at, DriverAnswer* answer) {
    if (isErrorAnswer(value)) return readFailure(reading, value, at, answer);
    std::string bytes;
    const bool ok = isHexAnswer(value) ? readHexBytes(reading, value["hex"], memberPlace(at, "hex"), &bytes)
                                       : readHexBytes(reading, value, at, &bytes);
    if (!ok) return false;
    *answer = descriptorDataAnswer(std::move(bytes));
    return true;
}

bool readDescriptorText(MachineReading& reading, const std::string& hexText, const std::string& at,
                        DriverAnswer* answer) {
    std::string bytes;
    if (!readHexText(reading, hexText, at, &bytes)) return false;
    *answer = descriptorDataAnswer(std::move(bytes));
    return true;
}

namespace {

bool readDescriptors(MachineReading& reading, const Json& value, const std::string& at, SimulatedPort* port) {
    if (!expectObject(reading, value, at)) return false;
    for (const auto& [key, answer] : value.items()) {
        const std::string place = memberPlace(at, key);
        std::uint32_t descriptor = 0;
        if (!readDescriptorKey(reading, key, place, &descriptor) ||
            !readDescriptorAnswer(reading, answer, place, &port->descriptors[descriptor]))
            return false;
    }
    return true;
}

/* --- Ports and devices --- */

bool readOptionalAnswer(MachineReading& reading, const Json& object, const std::string& at, const char* name,
                        OwnFormReader readOwnForm, DriverAnswer* answer) {
    const Json* value = findMember(object, name);
    return value == nullptr || readAnswer(reading, *value, memberPlace(at, name), readOwnForm, answer);
}

}  // namespace

bool readPort(MachineReading& reading, const Json& value, const std::string& at, SimulatedPort* port) {
    if (!expectObject(reading, value, at)) return false;
    const Json* descriptors = findMember(value, "descriptors");
    return readOptionalAnswer(reading, value, at, "connectionInformation", readConnectionInformation,
                              &port->connectionInformation) &&
           readOptionalAnswer(reading, value, at, "connectionName", readConnectionName, &port->connectionName) &&
           (descriptors == nullptr || readDescriptors(reading, *descriptors, memberPlace(at, "descriptors"), port));
}

namespace {

bool readPorts(MachineReading& reading, const Json& value, const std::string& at, SimulatedDevice* device) {
    if (!expectObject(reading, value, at)) return false;
    for (const auto& [key, port] : value.items()) {
        const std::string place = memberPlace(at, key);
        std::uint32_t number = 0;
        if (!readDecimalKey(reading, key, place, &number) || !readPort(reading, port, place, &device->ports[number]))
            return false;
    }
    return true;
}

// The handle values a captured machine's opens returned.
bool readHandles(MachineReading& reading, const Json& object, const std::string& at,
                 std::vector<DeviceHandle>* handles) {
    const Json* list = findMember(object, "handles");
    if (list == nullptr) return true;
    const std::string place = memberPlace(at, "handles");
    if (!list->is_array()) return machineFault(reading, place, "expected a list");
    for (std::size_t i = 0; i < list->size(); ++i) {
        std::uint64_t handle = 0;
        if (!readInteger(reading, (*list)[i], elementPlace(place, i), &handle)) return false;
        if (static_cast<DeviceHandle>(handle) == invalidHandleValue)
            return machineFault(reading, elementPlace(place, i), "INVALID_HANDLE_VALUE is not an open handle");
        handles->push_back(static_cast<DeviceHandle>(handle));
    }
    return true;
}

// openError wins over openLastError; both are checked.
bool readOpenResult(MachineReading& reading, const Json& value, const std::string& at, SimulatedDevice* device) {
    std::uint64_t openError = 0;
    std::uint64_t lastError = 0;
    if (!readOptionalInteger(reading, value, at, "openError", &openError) ||
        !readOptionalInteger(reading, value, at, "openLastError", &lastError))
        return false;
    device->openFails = findMember(value, "openError") != nullptr;
    device->openError = static_cast<std::uint32_t>(device->openFails ? openError : lastError);
    return readHandles(reading, value, at, &device->handles);
}

}  // namespace

bool readDevice(MachineReading& reading, const Json& value, const std::string& at, SimulatedDevice* device) {
    if (!expectObject(reading, value, at)) return false;
    const Json* ports = findMember(value, "ports");
    return readOpenResult(reading, value, at, device) &&
           readOptionalAnswer(reading, value, at, "driverKeyName", readControllerName, &device->driverKeyName) &&
           readOptionalAnswer(reading, value, at, "rootHubName", readControllerName, &device->rootHubName) &&
           readOptionalAnswer(reading, value, at, "nodeInformation", readNodeInformation, &device->nodeInformation) &&
           (ports == nullptr || readPorts(reading, *ports, memberPlace(at, "ports"), device));
}

bool readDevices(MachineReading& reading, const Json& devices, const std::string& at,
                 std::map<std::string, SimulatedDevice>* result) {
    if (!expectObject(reading, devices, at)) return false;
    for (const auto& [path, device] : devices.items())
        if (!readDevice(reading, device, memberPlace(at, path), &(*result)[utf8ToWindows1252(path)])) return false;
    return true;
}
