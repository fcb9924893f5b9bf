// Serial numbers out of a capture: the string descriptors a device names
// as its serial number become as many "X" as they had UTF-16 units, and
// the same texts become "X"s wherever a driver's name or a path holds them
// (a hub's name on Windows carries its serial number), so that the masked
// capture still replays consistently.
#include <cstddef>
#include <vector>

#include "platform/UsbRecords.h"
#include "platform/common/Windows1252.h"
#include "platform/recording/Recording.h"
#include "platform/simulated/RegistryNames.h"
#include "platform/simulated/SimulatedMachine.h"

namespace {

constexpr std::uint16_t stringDescriptorValue = 0x0300;
// Shorter serial numbers are left in names and paths: "0" or "12" would
// also replace parts of names that are no serial number at all.
constexpr std::size_t shortestSerialInNames = 4;

const std::string xUnit("X\0", 2);

// The units of a string descriptor's text, without the trailing spaces and
// NULs that its report drops.
std::string serialUnits(const std::string& data) {
    const std::size_t length = data.empty() ? 0 : static_cast<unsigned char>(data[0]);
    std::string units = data.size() > 2 && length > 2 ? data.substr(2, length - 2) : std::string();
    units.resize(units.size() - units.size() % 2);
    while (units.size() >= 2 && units[units.size() - 1] == 0 && (units[units.size() - 2] == ' ' || units[units.size() - 2] == 0))
        units.resize(units.size() - 2);
    return units;
}

void maskUnits(std::string& record, std::size_t from) {
    for (std::size_t i = from; i + 1 < record.size(); i += 2) record.replace(i, 2, xUnit);
}

// The serial string descriptors of every port, masked; their texts returned.
std::vector<std::string> maskSerialDescriptors(Recording& recording) {
    constexpr std::size_t data = offsetof(USB_DESCRIPTOR_REQUEST, Data);
    constexpr std::size_t serialIndex = offsetof(USB_NODE_CONNECTION_INFORMATION, DeviceDescriptor) + 16;
    std::vector<std::string> serials;
    for (auto& [path, device] : recording.devices) {
        for (auto& [number, port] : device.ports) {
            const RecordedAnswer& connection = port.connectionInformation;
            if (connection.failed || connection.after.size() <= serialIndex) continue;
            const auto index = static_cast<unsigned char>(connection.after[serialIndex]);
            if (index == 0) continue;
            for (auto& [key, answer] : port.descriptors) {
                if (key >> 16 != static_cast<std::uint32_t>(stringDescriptorValue + index) || answer.after.size() <= data)
                    continue;
                const std::string units = serialUnits(answer.after.substr(data));
                if (units.size() / 2 >= shortestSerialInNames) serials.push_back(units);
                std::string changed = changedHead(answer.before, answer.after);
                if (changed.size() % 2 != 0 && changed.size() < answer.after.size()) changed.resize(changed.size() + 1);
                std::string masked = changed;
                maskUnits(masked, data + 2);
                answer.after.replace(0, masked.size(), masked);
            }
        }
    }
    return serials;
}

// Every occurrence in text, at a multiple of step from its start.
void replaceAll(std::string& text, const std::string& what, const std::string& by, std::size_t step) {
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) {
        if (at % step != 0) continue;
        text.replace(at, what.size(), by);
    }
}

struct SerialText {
    std::string units;       // UTF-16LE
    std::string maskedUnits;
    std::string ansi;        // as the scan converted it
    std::string maskedAnsi;
};

void maskNames(RecordedAnswer& answer, const SerialText& serial) {
    replaceAll(answer.before, serial.units, serial.maskedUnits, 2);
    replaceAll(answer.after, serial.units, serial.maskedUnits, 2);
}

template <typename Value>
std::map<std::string, Value> withKeysMasked(std::map<std::string, Value>& map, const SerialText& serial) {
    std::map<std::string, Value> masked;
    for (auto& [key, value] : map) {
        std::string maskedKey = key;
        replaceAll(maskedKey, serial.ansi, serial.maskedAnsi, 1);
        masked.emplace(maskedKey, std::move(value));
    }
    return masked;
}

void maskTextsOf(Recording& recording, const SerialText& serial) {
    for (auto& [path, device] : recording.devices) {
        maskNames(device.driverKeyName, serial);
        maskNames(device.rootHubName, serial);
        for (auto& [number, port] : device.ports) maskNames(port.connectionName, serial);
    }
    recording.devices = withKeysMasked(recording.devices, serial);
    std::map<std::string, RecordedKey> registry;
    for (auto& [folded, key] : recording.registry) {
        replaceAll(key.path, serial.ansi, serial.maskedAnsi, 1);
        registry.emplace(foldedRegistryNameOfAnsi(key.path), std::move(key));
    }
    recording.registry = std::move(registry);
    std::map<std::string, std::string> ansiTexts;
    for (auto& [units, text] : recording.ansiTexts) {
        std::string maskedUnits = units;
        replaceAll(maskedUnits, serial.units, serial.maskedUnits, 2);
        replaceAll(text, serial.ansi, serial.maskedAnsi, 1);
        if (text != utf16ToWindows1252(reinterpret_cast<const unsigned char*>(maskedUnits.data()), maskedUnits.size() / 2))
            ansiTexts[maskedUnits] = text;
    }
    recording.ansiTexts = std::move(ansiTexts);
}

std::string ansiOf(const Recording& recording, const std::string& units) {
    const auto listed = recording.ansiTexts.find(units);
    if (listed != recording.ansiTexts.end()) return listed->second;
    return utf16ToWindows1252(reinterpret_cast<const unsigned char*>(units.data()), units.size() / 2);
}

}  // namespace

void maskSerialNumbers(Recording& recording) {
    for (const std::string& units : maskSerialDescriptors(recording)) {
        SerialText serial;
        serial.units = units;
        for (std::size_t i = 0; i < units.size(); i += 2) serial.maskedUnits += xUnit;
        serial.ansi = ansiOf(recording, units);
        serial.maskedAnsi = std::string(units.size() / 2, 'X');
        maskTextsOf(recording, serial);
    }
}
