#include "platform/recording/RecordingPlatform.h"

#include <cstring>
#include <utility>

#include "platform/UsbRecords.h"
#include "platform/WindowsCodes.h"
#include "platform/common/Windows1252.h"
#include "platform/recording/Recording.h"
#include "platform/simulated/RegistryNames.h"
#include "platform/simulated/SimulatedMachine.h"

namespace {

const PlatformOps* inner = nullptr;
Recording recording;
std::map<DeviceHandle, std::string> openPaths;        // inner handle to device path
std::map<RegistryKey, std::string> openKeyPaths;      // inner key to full path, as spelled

/* --- Devices --- */

// A record's bytes without the zero bytes that end it, passed eight at a
// time: every request of a scan passes here, most of each record zeros.
std::string withoutZeroTail(const void* record, std::size_t size) {
    const auto* bytes = static_cast<const char*>(record);
    for (std::uint64_t word = 0; size >= sizeof word; size -= sizeof word) {
        std::memcpy(&word, bytes + size - sizeof word, sizeof word);
        if (word != 0) break;
    }
    while (size > 0 && bytes[size - 1] == '\0') --size;
    return std::string(bytes, size);
}

std::string wholeRecord(const std::string& kept, std::size_t size) {
    std::string whole = kept;
    whole.resize(size, '\0');
    return whole;
}

// before and after without their zero tails, of a record of size bytes.
void noteAnswer(RecordedAnswer& answer, std::string before, std::string after, std::size_t size, bool ok,
                std::uint32_t error) {
    if (!answer.seen) {
        // A failed request that wrote into its record: the file's failures write nothing.
        const bool wroteOnFailure = !ok && before != after;
        answer =
            RecordedAnswer{true, !ok, ok ? 0 : error, std::move(before), std::move(after), false, wroteOnFailure, size};
        return;
    }
    if (size != answer.size || before != answer.before) answer.variedBefore = true;
    // The replay lays the first answer's changed bytes over this call's record.
    std::string replayed = wholeRecord(before, size);
    if (!answer.failed) {
        const std::string head =
            changedHead(wholeRecord(answer.before, answer.size), wholeRecord(answer.after, answer.size));
        replayed.replace(0, std::min(head.size(), replayed.size()), head.substr(0, replayed.size()));
    }
    if (answer.failed == ok || (!ok && answer.error != error) || replayed != wholeRecord(after, size))
        answer.inexact = true;
}

// Which answer a request is, told from its record before the call.
RecordedAnswer* answerOf(RecordedDevice& device, std::uint32_t code, const void* record, std::size_t size) {
    switch (code) {
    case IOCTL_GET_HCD_DRIVERKEY_NAME: return &device.driverKeyName;
    case IOCTL_USB_GET_ROOT_HUB_NAME:  // also IOCTL_USB_GET_NODE_INFORMATION, told apart by the record
        return size == sizeof(USB_NODE_INFORMATION) ? &device.nodeInformation : &device.rootHubName;
    default: break;
    }
    std::uint32_t port = 0;
    if (size < sizeof port) return nullptr;
    std::memcpy(&port, record, sizeof port);
    if (code == IOCTL_USB_GET_NODE_CONNECTION_INFORMATION) return &device.ports[port].connectionInformation;
    if (code == IOCTL_USB_GET_NODE_CONNECTION_NAME) return &device.ports[port].connectionName;
    if (code != IOCTL_USB_GET_DESCRIPTOR_FROM_NODE_CONNECTION || size < offsetof(USB_DESCRIPTOR_REQUEST, Data))
        return nullptr;
    USB_SETUP_PACKET setup{};
    std::memcpy(&setup, static_cast<const char*>(record) + offsetof(USB_DESCRIPTOR_REQUEST, SetupPacket), sizeof setup);
    return &device.ports[port].descriptors[descriptorKey(setup.wValue, setup.wIndex)];
}

DeviceHandle recordOpenDevice(const char* path, std::uint32_t* lastError) {
    const DeviceHandle handle = inner->openDevice(path, lastError);
    const bool fails = handle == invalidHandleValue;
    if (fails && *lastError == ERROR_FILE_NOT_FOUND && recording.devices.count(path) == 0) return handle;
    const bool first = recording.devices.count(path) == 0;
    RecordedDevice& device = recording.devices[path];
    if (first) {
        device.openFails = fails;
        device.openError = *lastError;
    } else if (device.openFails != fails || device.openError != *lastError) {
        device.inexact = true;
    }
    if (!fails) {
        openPaths[handle] = path;
        device.handles.push_back(handle);
    }
    return handle;
}

bool recordIoControl(DeviceHandle handle, std::uint32_t code, void* record, std::uint32_t size,
                     std::uint32_t* lastError) {
    const auto open = openPaths.find(handle);
    if (open == openPaths.end()) return inner->ioControl(handle, code, record, size, lastError);
    RecordedDevice& device = recording.devices[open->second];
    RecordedAnswer* answer = answerOf(device, code, record, size);
    std::string before = withoutZeroTail(record, size);
    const bool ok = inner->ioControl(handle, code, record, size, lastError);
    if (answer == nullptr)
        device.inexact = true;  // no request of the scan: the file has no place for it
    else
        noteAnswer(*answer, std::move(before), withoutZeroTail(record, size), size, ok, *lastError);
    return ok;
}

void recordCloseDevice(DeviceHandle handle) {
    openPaths.erase(handle);
    inner->closeDevice(handle);
}

/* --- Registry --- */

bool rootPath(RegistryKey root, std::string* path) {
    if (root == hkeyLocalMachine) *path = "HKEY_LOCAL_MACHINE";
    else if (root == hkeyCurrentUser) *path = "HKEY_CURRENT_USER";
    else if (openKeyPaths.count(root) != 0) *path = openKeyPaths[root];
    else return false;
    return true;
}

std::int32_t recordRegistryOpenKey(RegistryKey root, const char* subKeyPath, RegistryKey* key) {
    const std::int32_t status = inner->registryOpenKey(root, subKeyPath, key);
    std::string path;
    if (!rootPath(root, &path)) return status;
    if (subKeyPath != nullptr && *subKeyPath != '\0') path += std::string("\\") + subKeyPath;
    const std::string folded = foldedRegistryNameOfAnsi(path);
    const auto [entry, first] = recording.registry.try_emplace(folded, RecordedKey{path, status, {}});
    if (!first && entry->second.status != status) ++recording.inexactAnswers;
    if (status == 0) openKeyPaths[*key] = path;
    return status;
}

std::int32_t recordRegistryQueryValue(RegistryKey key, const char* valueName, std::uint32_t* type,
                                      std::uint8_t* data, std::uint32_t* size) {
    const std::uint32_t bufferSize = size != nullptr ? *size : 0;
    const std::int32_t status = inner->registryQueryValue(key, valueName, type, data, size);
    const auto open = openKeyPaths.find(key);
    if (open == openKeyPaths.end()) return status;
    const std::string name = valueName != nullptr ? valueName : "";
    RecordedValue& value =
        recording.registry[foldedRegistryNameOfAnsi(open->second)].values[foldedRegistryNameOfAnsi(name)];
    if (value.name.empty()) value.name = name;
    if (data == nullptr) {
        value.sizeStatus = status;
        return status;
    }
    value.dataSeen = true;
    value.dataStatus = status;
    value.type = type != nullptr ? *type : 0;
    value.data.assign(reinterpret_cast<const char*>(data), bufferSize);
    if (status != 0) ++recording.inexactAnswers;  // the file has no failing data query after a size
    return status;
}

void recordRegistryCloseKey(RegistryKey key) {
    openKeyPaths.erase(key);
    inner->registryCloseKey(key);
}

/* --- Texts --- */

void recordFormatSystemMessage(std::uint32_t code, char* buffer, std::uint32_t size) {
    inner->formatSystemMessage(code, buffer, size);
    const std::string text(buffer, strnlen(buffer, size));
    if (text.empty()) return;  // no message: as if not listed
    const auto [entry, first] = recording.errorTexts.try_emplace(code, text);
    if (!first && entry->second != text) ++recording.inexactAnswers;
}

void recordLocaleInfo(std::uint16_t langId, std::uint32_t lcType, char* buffer, std::uint32_t size) {
    inner->localeInfo(langId, lcType, buffer, size);
    const int index = localeNameIndex(lcType);
    if (index < 0) return;
    recording.localeNames[langId][static_cast<std::size_t>(index)] = std::string(buffer, strnlen(buffer, size));
}

std::string recordWideToAnsi(const unsigned char* utf16le, std::size_t unitCount) {
    std::string text = inner->wideToAnsi(utf16le, unitCount);
    if (text != utf16ToWindows1252(utf16le, unitCount))
        recording.ansiTexts[std::string(reinterpret_cast<const char*>(utf16le), 2 * unitCount)] = text;
    return text;
}

/* --- The ID list and the window: passed through --- */

bool recordIdFilePresent(const char* fileName) {
    const bool present = inner->idFilePresent(fileName);
    recording.idList.present = present;
    return present;
}

bool recordReadIdFile(const char* fileName, IdFileBytes* bytes) {
    const bool readable = inner->readIdFile(fileName, bytes);
    recording.idList.readable = readable;
    return readable;
}

void passMessageBox(const char* text, const char* caption) { inner->messageBox(text, caption); }
void passTreeSetChildren(TreeItem item) { inner->treeSetChildren(item); }
TreeItem passTreeInsert(const TreeInsertRequest& request) { return inner->treeInsert(request); }
void passTreeSetText(TreeItem item, const char* text, int textLength) { inner->treeSetText(item, text, textLength); }
void passTreeExpand(TreeItem item) { inner->treeExpand(item); }
void passTreeDeleteAll() { inner->treeDeleteAll(); }
void passTreeSelect(TreeItem item) { inner->treeSelect(item); }

const PlatformOps recordingPlatform = {
    .name = "recording",
    .openDevice = recordOpenDevice,
    .ioControl = recordIoControl,
    .closeDevice = recordCloseDevice,
    .registryOpenKey = recordRegistryOpenKey,
    .registryQueryValue = recordRegistryQueryValue,
    .registryCloseKey = recordRegistryCloseKey,
    .formatSystemMessage = recordFormatSystemMessage,
    .localeInfo = recordLocaleInfo,
    .wideToAnsi = recordWideToAnsi,
    .messageBox = passMessageBox,
    .idFilePresent = recordIdFilePresent,
    .readIdFile = recordReadIdFile,
    .treeSetChildren = passTreeSetChildren,
    .treeInsert = passTreeInsert,
    .treeSetText = passTreeSetText,
    .treeExpand = passTreeExpand,
    .treeDeleteAll = passTreeDeleteAll,
    .treeSelect = passTreeSelect,
};

void giveBackWholeRecord(RecordedAnswer& answer) {
    answer.before.resize(answer.size, '\0');
    answer.after.resize(answer.size, '\0');
}

void giveBackWholeRecords(Recording& kept) {
    for (auto& [path, device] : kept.devices) {
        for (RecordedAnswer* answer : {&device.driverKeyName, &device.rootHubName, &device.nodeInformation})
            giveBackWholeRecord(*answer);
        for (auto& [number, port] : device.ports) {
            giveBackWholeRecord(port.connectionInformation);
            giveBackWholeRecord(port.connectionName);
            for (auto& [key, answer] : port.descriptors) giveBackWholeRecord(answer);
        }
    }
}

}  // namespace

const PlatformOps* recordingPlatformOver(const PlatformOps* innerTable) {
    if (innerTable != &recordingPlatform) inner = innerTable;  // never over itself
    recording = Recording{};
    openPaths.clear();
    openKeyPaths.clear();
    return &recordingPlatform;
}

const PlatformOps* tableBeneathRecording(const PlatformOps* table) {
    return table == &recordingPlatform ? inner : table;
}

void startRecordedScan() {
    Recording next;
    next.idList = recording.idList;
    next.hosted.recorded = recording.hosted.recorded;
    next.hosted.givesDetails = recording.hosted.givesDetails;
    next.hosted.givesDescriptorBlocks = recording.hosted.givesDescriptorBlocks;
    recording = std::move(next);
}

Recording& activeRecording() { return recording; }

Capture captureOfRecording(const CaptureOptions& options) {
    Recording captured = recording;
    giveBackWholeRecords(captured);
    if (options.maskSerials) {
        maskSerialNumbers(captured);
        maskHostedSerialNumbers(captured.hosted);
    }
    int inexact = captured.inexactAnswers + captured.hosted.inexactAnswers;
    for (const auto& [path, device] : captured.devices) {
        inexact += device.inexact;
        for (const RecordedAnswer* answer : {&device.driverKeyName, &device.rootHubName, &device.nodeInformation})
            inexact += answer->inexact;
        for (const auto& [number, port] : device.ports) {
            inexact += port.connectionInformation.inexact + port.connectionName.inexact;
            for (const auto& [key, answer] : port.descriptors) inexact += answer.inexact;
        }
    }
    return Capture{machineJsonOf(captured, options.withIdLines ? &options.idLines : nullptr), inexact};
}
