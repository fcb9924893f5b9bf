// The machine file of a recording: every answer in the form the simulated
// table reads, by fields where they give back exactly the bytes the driver
// left, else as the raw bytes.
#include <algorithm>
#include <cstddef>
#include <cstring>

#include <nlohmann/json.hpp>

#include "platform/UsbRecords.h"
#include "platform/WindowsCodes.h"
#include "platform/common/Utf16.h"
#include "platform/common/Utf8.h"
#include "platform/common/Windows1252.h"
#include "platform/recording/Recording.h"
#include "platform/simulated/DescriptorBlocksFields.h"
#include "platform/simulated/SimulatedMachine.h"

namespace {

using Json = nlohmann::ordered_json;

// The ID list gives no error number; the simulated table only needs one.

std::string hexOf(const std::string& bytes) {
    static const char digits[] = "0123456789abcdef";
    std::string text;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (i > 0) text += ' ';
        const auto b = static_cast<unsigned char>(bytes[i]);
        text += digits[b >> 4];
        text += digits[b & 15];
    }
    return text;
}

// Windows-1252 bytes as the Unicode text the machine file holds.
std::string windows1252Text(const std::string& bytes) {
    std::string utf8;
    for (const char c : bytes) appendUtf8(utf8, windows1252CodePoint(static_cast<unsigned char>(c)));
    return utf8;
}

// One byte per character, as the file's usbIds is read.
std::string latin1Text(const std::string& bytes) {
    std::string utf8;
    for (const char c : bytes) appendUtf8(utf8, static_cast<unsigned char>(c));
    return utf8;
}

template <typename Number>
Number numberAt(const std::string& record, std::size_t offset) {
    Number number{};
    std::memcpy(&number, record.data() + offset, sizeof number);
    return number;
}

// A record field's little-endian number.
std::uint32_t fieldNumber(const std::string& record, const RecordField& field) {
    std::uint32_t number = 0;
    for (std::size_t i = field.width; i > 0; --i)
        number = (number << 8) | static_cast<unsigned char>(record[field.offset + i - 1]);
    return number;
}

Json failure(std::uint32_t error) { return Json{{"error", error}}; }

Json rawAnswer(const RecordedAnswer& answer) { return Json{{"hex", hexOf(changedHead(answer.before, answer.after))}}; }

/* --- Names --- */

// The UTF-16 units of a name area up to its NUL as UTF-8; false for a name
// with an unpaired surrogate, which the text form cannot give.
bool nameUtf8(const std::string& area, std::string* utf8) {
    const auto* units = reinterpret_cast<const unsigned char*>(area.data());
    const std::size_t unitCount = area.size() / 2;
    for (std::size_t i = 0; i < unitCount;) {
        const Utf16Character character = utf16CharacterAt(units, unitCount, i);
        if (character.codePoint == 0) return true;
        if (character.unpaired) return false;
        appendUtf8(*utf8, character.codePoint);
        i += character.units;
    }
    return true;
}

// What the text form writes: ActualLength at lengthOffset, then the units
// with their NUL, as many as the 255 name bytes hold.
std::string nameRecordBytes(const std::string& area, std::size_t unitBytes, std::size_t lengthOffset) {
    const auto actualLength = static_cast<std::uint32_t>(lengthOffset + sizeof(std::uint32_t) + unitBytes + 2);
    std::string bytes(sizeof actualLength, '\0');
    std::memcpy(bytes.data(), &actualLength, sizeof actualLength);
    std::string units = area.substr(0, unitBytes) + std::string(2, '\0');
    units.resize(std::min<std::size_t>(units.size(), usbNameBytes - usbNameBytes % 2));
    return bytes + units;
}

std::size_t nulUnitAt(const std::string& area) {
    for (std::size_t i = 0; i + 1 < area.size(); i += 2)
        if (area[i] == 0 && area[i + 1] == 0) return i;
    return area.size() - area.size() % 2;
}

Json nameAnswer(const RecordedAnswer& answer, std::size_t lengthOffset) {
    const std::size_t areaStart = lengthOffset + sizeof(std::uint32_t);
    if (answer.after.size() <= areaStart || answer.variedBefore) return rawAnswer(answer);
    const std::string area = answer.after.substr(areaStart, usbNameBytes);
    std::string utf8;
    if (!nameUtf8(area, &utf8)) return rawAnswer(answer);
    std::string replayed = answer.before;
    const std::string written = nameRecordBytes(area, nulUnitAt(area), lengthOffset);
    replayed.replace(lengthOffset, std::min(written.size(), replayed.size() - lengthOffset),
                     written.substr(0, replayed.size() - lengthOffset));
    return replayed == answer.after ? Json(utf8) : rawAnswer(answer);
}

/* --- Records from fields --- */

Json nodeInformationAnswer(const RecordedAnswer& answer) {
    const std::string& record = answer.after;
    if (record.size() != sizeof(USB_NODE_INFORMATION)) return rawAnswer(answer);
    // The fields say it only when the record holds nothing else.
    std::string rebuilt(record.size(), '\0');
    for (const RecordField& field : nodeInformationFields) rebuilt.replace(field.offset, field.width, record, field.offset, field.width);
    if (rebuilt != record) return rawAnswer(answer);
    Json fields = Json::object();
    for (const RecordField& field : nodeInformationFields) fields[field.name] = fieldNumber(record, field);
    return fields;
}

// The fields write the head after ConnectionIndex and one entry per listed
// pipe; they say it when nothing else of the record changed.
Json connectionInformationAnswer(const RecordedAnswer& answer) {
    using Connection = USB_NODE_CONNECTION_INFORMATION;
    const std::string& after = answer.after;
    const std::size_t from = offsetof(Connection, DeviceDescriptor);
    if (answer.variedBefore || after.size() != sizeof(Connection)) return rawAnswer(answer);
    const auto openPipes = numberAt<std::uint32_t>(after, offsetof(Connection, NumberOfOpenPipes));
    const std::size_t pipes = std::min<std::uint32_t>(openPipes, usbMaxPipes);
    const std::size_t end = connectionInformationHeadBytes + pipes * sizeof(USB_PIPE_INFO);
    if (after.compare(0, from, answer.before, 0, from) != 0 || after.compare(end, std::string::npos, answer.before, end) != 0)
        return rawAnswer(answer);
    Json pipeList = Json::array();
    for (std::size_t n = 0; n < pipes; ++n) {
        const std::size_t at = offsetof(Connection, PipeList) + n * sizeof(USB_PIPE_INFO);
        pipeList.push_back(Json{{"endpoint", hexOf(after.substr(at, sizeof(USB_ENDPOINT_DESCRIPTOR)))},
                                {scheduleOffsetField.name, numberAt<std::uint32_t>(after, at + scheduleOffsetField.offset)}});
    }
    Json fields{{"deviceDescriptor", hexOf(after.substr(from, sizeof(USB_DEVICE_DESCRIPTOR)))}};
    for (const RecordField& field : connectionInformationFields) fields[field.name] = fieldNumber(after, field);
    if (openPipes != pipes) fields[openPipesField.name] = openPipes;
    fields["pipes"] = pipeList;
    return fields;
}

// The bytes the device returned into the data area.
Json descriptorAnswer(const RecordedAnswer& answer) {
    const std::size_t data = offsetof(USB_DESCRIPTOR_REQUEST, Data);
    if (answer.after.size() < data) return rawAnswer(answer);
    return Json(hexOf(changedHead(answer.before.substr(data), answer.after.substr(data))));
}

using AnswerForm = Json (*)(const RecordedAnswer&);

void putAnswer(Json& object, const char* name, const RecordedAnswer& answer, AnswerForm form) {
    if (!answer.seen) return;
    object[name] = answer.failed ? failure(answer.error) : form(answer);
}

Json controllerName(const RecordedAnswer& answer) { return nameAnswer(answer, offsetof(USB_HCD_DRIVERKEY_NAME, ActualLength)); }
Json connectionName(const RecordedAnswer& answer) { return nameAnswer(answer, offsetof(USB_NODE_CONNECTION_NAME, ActualLength)); }

Json portJson(const RecordedPort& port) {
    Json object = Json::object();
    putAnswer(object, "connectionInformation", port.connectionInformation, connectionInformationAnswer);
    putAnswer(object, "connectionName", port.connectionName, connectionName);
    if (port.descriptors.empty()) return object;
    Json descriptors = Json::object();
    for (const auto& [key, answer] : port.descriptors)
        descriptors[descriptorKeyText(key)] =
            answer.failed ? failure(answer.error) : descriptorAnswer(answer);
    object["descriptors"] = descriptors;
    return object;
}

Json deviceJson(const RecordedDevice& device) {
    Json object = Json::object();
    if (device.openFails) {
        object["openError"] = device.openError;
        return object;
    }
    if (device.openError != 0) object["openLastError"] = device.openError;
    object["handles"] = device.handles;
    putAnswer(object, "driverKeyName", device.driverKeyName, controllerName);
    putAnswer(object, "rootHubName", device.rootHubName, controllerName);
    putAnswer(object, "nodeInformation", device.nodeInformation, nodeInformationAnswer);
    if (device.ports.empty()) return object;
    Json ports = Json::object();
    for (const auto& [number, port] : device.ports) ports[std::to_string(number)] = portJson(port);
    object["ports"] = ports;
    return object;
}

/* --- Registry, texts, ID list --- */

Json valueJson(const RecordedValue& value) {
    if (value.sizeStatus != 0) return failure(static_cast<std::uint32_t>(value.sizeStatus));
    const std::string& data = value.data;
    const bool plainText = value.type == regSz && !data.empty() && data.find('\0') == data.size() - 1;
    if (plainText) return Json(windows1252Text(data.substr(0, data.size() - 1)));
    return Json{{"type", value.type}, {"hex", hexOf(data)}};
}

// A key that failed with "not found" is left out, unless a listed key lies
// below it: the simulated registry would open it then.
bool hasListedKeyBelow(const Recording& recording, const std::string& folded) {
    const std::string prefix = folded + "\\";
    for (auto below = recording.registry.lower_bound(prefix);
         below != recording.registry.end() && below->first.compare(0, prefix.size(), prefix) == 0; ++below)
        if (below->second.status == 0) return true;
    return false;
}

Json registryJson(const Recording& recording) {
    Json registry = Json::object();
    for (const auto& [folded, key] : recording.registry) {
        const std::string path = windows1252Text(key.path);
        if (key.status != 0) {
            if (key.status != registryStatus(ERROR_FILE_NOT_FOUND) || hasListedKeyBelow(recording, folded))
                registry[path] = failure(static_cast<std::uint32_t>(key.status));
            continue;
        }
        Json values = Json::object();
        for (const auto& [foldedValue, value] : key.values)
            if (value.sizeStatus != registryStatus(ERROR_FILE_NOT_FOUND)) values[windows1252Text(value.name)] = valueJson(value);
        registry[path] = values;
    }
    return registry;
}

Json errorTextsJson(const Recording& recording) {
    Json texts = Json::object();
    for (const auto& [code, text] : recording.errorTexts) texts[std::to_string(code)] = windows1252Text(text);
    return texts;
}

// A language the system could not name reads as three empty texts, as an
// ID that is not listed does.
Json localeNamesJson(const Recording& recording) {
    Json names = Json::object();
    for (const auto& [langId, texts] : recording.localeNames) {
        if (texts[0].empty() && texts[1].empty() && texts[2].empty()) continue;
        names[hexKeyText(langId)] = Json::array({windows1252Text(texts[0]), windows1252Text(texts[1]), windows1252Text(texts[2])});
    }
    return names;
}

Json ansiTextsJson(const Recording& recording) {
    Json texts = Json::object();
    for (const auto& [units, bytes] : recording.ansiTexts) {
        std::string key = hexOf(units);
        key.erase(std::remove(key.begin(), key.end(), ' '), key.end());
        texts[key] = hexOf(bytes);
    }
    return texts;
}

// Whether the list was there; its lines only when asked for.
void putIdList(Json& machine, const IdListFacts& facts, const std::string* idLines) {
    if (!facts.present) return;
    if (!*facts.present) {
        machine["usbIdsMissing"] = true;
        return;
    }
    machine["usbIdsMissing"] = false;
    if (facts.readable && !*facts.readable)
        machine["usbIds"] = failure(ERROR_READ_FAULT);
    else if (facts.readable && idLines != nullptr)
        machine["usbIds"] = latin1Text(*idLines);
}

/* --- What the hosted table answered --- */

// Text where the bytes are UTF-8, else their hex: the system's texts are
// bytes, which a replay must get back exactly.
Json bytesJson(const std::string& bytes) {
    std::uint32_t point = 0;
    for (std::size_t at = 0; at < bytes.size();) {
        const std::size_t length = decodeUtf8Sequence(bytes, at, &point);
        if (length == 0) return Json{{"hex", hexOf(bytes)}};
        at += length;
    }
    return Json(bytes);
}

Json detailsJson(const NodeDetails& details) {
    Json fields = Json::array();
    for (const DetailField& field : details) {
        Json object{{"key", bytesJson(field.key)}, {"label", bytesJson(field.label)}};
        if (field.records.empty()) {
            object["json"] = bytesJson(field.json);
            object["shown"] = bytesJson(field.shown);
        } else {
            Json records = Json::array();
            for (const NodeDetails& record : field.records) records.push_back(detailsJson(record));
            object["records"] = records;
        }
        fields.push_back(object);
    }
    return fields;
}

// Strings by their index, each a text where it is UTF-8.
Json stringsJson(const std::map<std::uint8_t, std::string>& strings) {
    Json texts = Json::object();
    for (const auto& [index, text] : strings) texts[std::to_string(index)] = bytesJson(text);
    return texts;
}

// Blocks as hex, the optional ones only where the system gave them.
Json descriptorBlocksJson(const DescriptorBlocks& blocks) {
    Json json{{"descriptors", hexOf(blocks.descriptors)}};
    for (const OptionalBlockField& field : optionalBlockFields)
        if (const std::optional<std::string>& block = blocks.*field.block; block) json[field.name] = hexOf(*block);
    if (!blocks.otherSpeedConfigurations.empty()) {
        Json configurations = Json::array();
        for (const std::string& configuration : blocks.otherSpeedConfigurations) configurations.push_back(hexOf(configuration));
        json["otherSpeedConfigurations"] = configurations;
    }
    if (!blocks.hubPortStatus.empty()) json["hubPortStatus"] = blocks.hubPortStatus;
    if (blocks.superSpeedHub) json["superSpeedHub"] = true;
    if (!blocks.hidReportDescriptors.empty()) {
        Json reports = Json::object();
        for (const auto& [interface, report] : blocks.hidReportDescriptors) reports[std::to_string(interface)] = hexOf(report);
        json["hidReportDescriptors"] = reports;
    }
    if (!blocks.strings.empty()) json["strings"] = stringsJson(blocks.strings);
    if (!blocks.needsAccess.empty()) json["needsAccess"] = blocks.needsAccess;
    if (!blocks.speed.empty()) json["speed"] = bytesJson(blocks.speed);
    return json;
}

// Each place the system knew, by its key: its details, its raw descriptor
// blocks and the strings its device gave when asked.
Json hostedNodesJson(const HostedRecording& hosted) {
    Json nodes = Json::object();
    const auto node = [&](const std::string& key) -> Json& { return nodes[windows1252Text(key)]; };
    for (const auto& [key, details] : hosted.details) node(key)["details"] = detailsJson(details);
    for (const auto& [key, blocks] : hosted.descriptorBlocks) node(key)["descriptorBlocks"] = descriptorBlocksJson(blocks);
    for (const auto& [key, strings] : hosted.deviceStrings) node(key)["deviceStrings"] = stringsJson(strings);
    return nodes;
}

Json hostedJson(const Recording& recording) {
    const HostedRecording& hosted = recording.hosted;
    Json section = Json::object();
    if (hosted.givesDetails) section["nodes"] = hostedNodesJson(hosted);
    if (hosted.givesDescriptorBlocks) section["descriptorBlocks"] = true;
    if (!hosted.reportTexts.empty()) {
        Json texts = Json::array();
        for (const auto& [utf8, converted] : hosted.reportTexts)
            texts.push_back(Json{{"text", bytesJson(utf8)}, {"shown", bytesJson(converted)}});
        section["reportTexts"] = texts;
    }
    // Only a replay that shows the box needs its words.
    const bool listMissing = recording.idList.present && !*recording.idList.present;
    if (listMissing && !hosted.missingIdListNote.empty())
        section["missingIdListNote"] = bytesJson(hosted.missingIdListNote);
    return section;
}

}  // namespace

std::string changedHead(const std::string& before, const std::string& after) {
    std::size_t end = after.size();
    while (end > 0 && end <= before.size() && before[end - 1] == after[end - 1]) --end;
    return after.substr(0, end);
}

std::string machineJsonOf(const Recording& recording, const std::string* idLines) {
    Json machine = Json::object();
    Json devices = Json::object();
    for (const auto& [path, device] : recording.devices) devices[windows1252Text(path)] = deviceJson(device);
    machine["devices"] = devices;
    machine["registry"] = registryJson(recording);
    machine["errorTexts"] = errorTextsJson(recording);
    machine["localeNames"] = localeNamesJson(recording);
    if (!recording.ansiTexts.empty()) machine["ansiTexts"] = ansiTextsJson(recording);
    putIdList(machine, recording.idList, idLines);
    if (recording.hosted.recorded) machine["hosted"] = hostedJson(recording);
    return machine.dump(2) + "\n";
}
