// Serial numbers out of a capture: each character that a device's serial
// number string shows becomes one "X", in its string descriptor and wherever
// a driver's name or a path holds the same text (a hub's name on Windows
// carries its serial number), so that the masked capture still replays
// consistently.
//
// Only what the report shows is masked. The trailing blanks and NULs that it
// drops stay, and so do NULs inside the text, which show as no letter and cut
// a tree item's text: a product or manufacturer string that shares the
// serial's index (blank, and so named from the ID list, or cut at a NUL) then
// shows just as before, save the serial's own characters.
#include <algorithm>
#include <cstddef>
#include <map>
#include <string>
#include <vector>

#include "platform/UsbRecords.h"
#include "platform/common/Utf16.h"
#include "platform/common/Windows1252.h"
#include "platform/recording/Recording.h"
#include "platform/simulated/RegistryNames.h"
#include "platform/simulated/SimulatedMachine.h"

namespace {

constexpr std::uint16_t stringDescriptorValue = 0x0300;
constexpr std::size_t dataOffset = offsetof(USB_DESCRIPTOR_REQUEST, Data);
constexpr std::size_t textOffset = dataOffset + 2;  // after bLength and bDescriptorType
// Shorter serial numbers are left in names and paths: "0" or "12" would
// also replace parts of names that are no serial number at all.
constexpr std::size_t shortestSerialInNames = 4;

const std::string xUnit("X\0", 2);
const std::string nulUnit(2, '\0');

const unsigned char* unitsOf(const std::string& bytes) { return reinterpret_cast<const unsigned char*>(bytes.data()); }

// The units the scan converts: as many as bLength says, as the data area holds.
std::size_t textUnitCount(const std::string& record) {
    if (record.size() <= textOffset) return 0;
    const std::size_t length = static_cast<unsigned char>(record[dataOffset]);
    if (length <= 2) return 0;
    return std::min(length - 2, record.size() - textOffset) / 2;
}

// How many of the units the report shows: the trailing spaces and NULs go.
std::size_t shownUnitCount(const std::string& units) {
    std::size_t count = units.size() / 2;
    while (count > 0 && units[2 * count - 1] == 0 && (units[2 * count - 2] == ' ' || units[2 * count - 2] == 0))
        --count;
    return count;
}

// One "X" unit per character (a surrogate pair is one), NULs kept.
std::string maskedCharacters(const std::string& units) {
    std::string masked;
    const std::size_t unitCount = units.size() / 2;
    for (std::size_t unit = 0; unit < unitCount;) {
        const Utf16Character character = utf16CharacterAt(unitsOf(units), unitCount, unit);
        masked += character.codePoint == 0 ? nulUnit : xUnit;
        unit += character.units;
    }
    return masked;
}

std::size_t characterCount(const std::string& units) {
    std::size_t count = 0;
    for (std::size_t unit = 0; unit < units.size() / 2; ++count)
        unit += utf16CharacterAt(unitsOf(units), units.size() / 2, unit).units;
    return count;
}

struct SerialText {
    std::string units;  // UTF-16LE, as the report shows them
    std::string maskedUnits;
    std::string ansi;  // as the scan converted them
    std::string maskedAnsi;
};

// The text as the scan converted it: the recorded conversion where the
// machine's code page was no Windows-1252, without what the report drops.
std::string shownAnsi(const Recording& recording, const std::string& allUnits) {
    const auto listed = recording.ansiTexts.find(allUnits);
    std::string text = listed != recording.ansiTexts.end() ? listed->second
                                                           : utf16ToWindows1252(unitsOf(allUnits), allUnits.size() / 2);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\0')) text.pop_back();
    return text;
}

// Masks the text of one string descriptor's record; false when it shows
// nothing. A pair masked to one unit shortens the text: bLength follows, and
// the units freed at the end are zeroed.
bool maskStringRecord(const Recording& recording, std::string& record, SerialText* serial) {
    const std::size_t unitCount = textUnitCount(record);
    if (unitCount == 0) return false;
    const std::string allUnits = record.substr(textOffset, 2 * unitCount);
    const std::size_t shown = shownUnitCount(allUnits);
    if (shown == 0) return false;
    serial->units = allUnits.substr(0, 2 * shown);
    serial->maskedUnits = maskedCharacters(serial->units);
    serial->ansi = shownAnsi(recording, allUnits);
    serial->maskedAnsi = utf16ToWindows1252(unitsOf(serial->maskedUnits), serial->maskedUnits.size() / 2);
    const std::size_t freed = serial->units.size() - serial->maskedUnits.size();
    std::string text = serial->maskedUnits + allUnits.substr(2 * shown) + std::string(freed, '\0');
    record.replace(textOffset, text.size(), text);
    record[dataOffset] = static_cast<char>(static_cast<unsigned char>(record[dataOffset]) - freed);
    return true;
}

// The serial string descriptors of every port, masked; their texts returned.
std::vector<SerialText> maskSerialDescriptors(Recording& recording) {
    constexpr std::size_t serialIndex = offsetof(USB_NODE_CONNECTION_INFORMATION, DeviceDescriptor) + 16;
    std::vector<SerialText> serials;
    for (auto& [path, device] : recording.devices) {
        for (auto& [number, port] : device.ports) {
            const RecordedAnswer& connection = port.connectionInformation;
            if (connection.failed || connection.after.size() <= serialIndex) continue;
            const auto index = static_cast<unsigned char>(connection.after[serialIndex]);
            if (index == 0) continue;
            for (auto& [key, answer] : port.descriptors) {
                if (key >> 16 != static_cast<std::uint32_t>(stringDescriptorValue + index) || answer.failed) continue;
                SerialText serial;
                if (maskStringRecord(recording, answer.after, &serial) &&
                    characterCount(serial.units) >= shortestSerialInNames)
                    serials.push_back(serial);
            }
        }
    }
    return serials;
}

// Every occurrence in text from `from` on, at a multiple of step from its start.
// A machine file may say that a text converts to nothing: nothing to replace.
void replaceAll(std::string& text, const std::string& what, const std::string& by, std::size_t step,
                std::size_t from = 0) {
    if (what.empty()) return;
    for (std::size_t at = text.find(what, from); at != std::string::npos;) {
        if (at % step != 0) {
            at = text.find(what, at + 1);
            continue;
        }
        text.replace(at, what.size(), by);
        at = text.find(what, at + by.size());
    }
}

// A name record keeps its size: a pair masked to one unit moves the rest of
// the name up, and the record ends in NULs again.
void maskUnitsInRecord(std::string& record, const SerialText& serial) {
    const std::size_t size = record.size();
    replaceAll(record, serial.units, serial.maskedUnits, 2);
    record.resize(size, '\0');
}

void maskNames(RecordedAnswer& answer, const SerialText& serial) {
    maskUnitsInRecord(answer.before, serial);
    maskUnitsInRecord(answer.after, serial);
}

// The scan opens a controller by its number ("\\.\HCD0") and every other
// device by the name a driver gave: only that name, after "\\.\", may hold
// a serial number.
std::size_t nameStartInDevicePath(const std::string& path) {
    const std::string prefix = "\\\\.\\";
    const std::string controller = prefix + "HCD";
    if (path.compare(0, controller.size(), controller) == 0 && path.size() > controller.size() &&
        std::all_of(path.begin() + static_cast<std::ptrdiff_t>(controller.size()), path.end(),
                    [](char c) { return c >= '0' && c <= '9'; }))
        return path.size();
    return path.compare(0, prefix.size(), prefix) == 0 ? prefix.size() : 0;
}

// The scan's registry paths are a fixed path and, in their last two parts,
// what names gave (a hub's VID&PID and instance, a driver key's class and
// number).
std::size_t nameStartInRegistryPath(const std::string& path) {
    const std::size_t last = path.rfind('\\');
    if (last == std::string::npos || last == 0) return 0;
    const std::size_t before = path.rfind('\\', last - 1);
    return before == std::string::npos ? 0 : before + 1;
}

void maskDevicePaths(Recording& recording, const SerialText& serial) {
    std::map<std::string, RecordedDevice> devices;
    for (auto& [path, device] : recording.devices) {
        std::string masked = path;
        replaceAll(masked, serial.ansi, serial.maskedAnsi, 1, nameStartInDevicePath(path));
        devices.emplace(masked, std::move(device));
    }
    recording.devices = std::move(devices);
}

void maskRegistryPaths(Recording& recording, const SerialText& serial) {
    std::map<std::string, RecordedKey> registry;
    for (auto& [folded, key] : recording.registry) {
        replaceAll(key.path, serial.ansi, serial.maskedAnsi, 1, nameStartInRegistryPath(key.path));
        registry.emplace(foldedRegistryNameOfAnsi(key.path), std::move(key));
    }
    recording.registry = std::move(registry);
}

void maskAnsiTexts(Recording& recording, const SerialText& serial) {
    std::map<std::string, std::string> ansiTexts;
    for (auto& [units, text] : recording.ansiTexts) {
        std::string maskedUnits = units;
        replaceAll(maskedUnits, serial.units, serial.maskedUnits, 2);
        replaceAll(text, serial.ansi, serial.maskedAnsi, 1);
        if (text != utf16ToWindows1252(unitsOf(maskedUnits), maskedUnits.size() / 2)) ansiTexts[maskedUnits] = text;
    }
    recording.ansiTexts = std::move(ansiTexts);
}

void maskTextsOf(Recording& recording, const SerialText& serial) {
    for (auto& [path, device] : recording.devices) {
        maskNames(device.driverKeyName, serial);
        maskNames(device.rootHubName, serial);
        for (auto& [number, port] : device.ports) maskNames(port.connectionName, serial);
    }
    maskDevicePaths(recording, serial);
    maskRegistryPaths(recording, serial);
    maskAnsiTexts(recording, serial);
}

}  // namespace

void maskSerialNumbers(Recording& recording) {
    for (const SerialText& serial : maskSerialDescriptors(recording)) maskTextsOf(recording, serial);
}
