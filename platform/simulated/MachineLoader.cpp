// Reading a machine file: the whole description is checked here, so a fault
// is reported once, with its place, before any scan runs.
#include <algorithm>
#include <map>
#include <new>

#include "platform/WindowsCodes.h"
#include "platform/common/InputFile.h"
#include "platform/common/Windows1252.h"
#include "platform/simulated/DeviceAnswers.h"
#include "platform/simulated/HostedSection.h"
#include "platform/simulated/MachineDocument.h"
#include "platform/simulated/MachineJson.h"
#include "platform/simulated/RegistryNames.h"
#include "platform/simulated/SimulatedMachine.h"
#include "platform/simulated/SimulatedPlatform.h"

SimulatedMachine simulatedMachine;

namespace {


/* --- Registry --- */

bool readRegistryData(MachineReading& reading, const Json& value, const std::string& at, RegistryData* data) {
    if (value.is_string()) {
        data->type = regSz;
        data->data = utf8ToWindows1252(value.get<std::string>()) + '\0';
        return true;
    }
    std::uint32_t status = 0;
    if (isErrorAnswer(value)) {
        if (!readErrorNumber(reading, value, at, &status)) return false;
        data->fails = true;
        data->status = static_cast<std::int32_t>(status);
        return true;
    }
    if (!value.is_object() || !value.contains("type") || !value.contains("hex"))
        return machineFault(reading, at, "expected a text, {\"type\": T, \"hex\": \"...\"} or {\"error\": N}");
    std::uint64_t number = 0;
    if (!readInteger(reading, value["type"], memberPlace(at, "type"), &number) ||
        !readHexBytes(reading, value["hex"], memberPlace(at, "hex"), &data->data))
        return false;
    data->type = static_cast<std::uint32_t>(number);
    return true;
}

// The spelling that each folded name was first met in.
using Spellings = std::map<std::string, std::string>;

// Windows would see two names that differ only in case as one, so which of
// them a lookup finds would be a matter of chance: such a file is refused.
bool foldWithoutTwin(MachineReading& reading, const std::string& name, const std::string& at, const char* what,
                     Spellings& spellings, std::string* folded) {
    *folded = foldedRegistryNameOfUtf8(name);
    const auto [earlier, isNew] = spellings.emplace(*folded, name);
    if (isNew) return true;
    return machineFault(reading, at,
                        std::string(what) + " \"" + earlier->second + "\" and \"" + name + "\" differ only in case");
}

// A key is its values, or {"error": N} when opening it fails (a value named
// "error" is a text or an object, never a number).
bool readRegistryKey(MachineReading& reading, const Json& value, const std::string& at, RegistryKeyData* key) {
    if (!expectObject(reading, value, at)) return false;
    if (isErrorAnswer(value) && value["error"].is_number()) {
        std::uint32_t status = 0;
        if (!readErrorNumber(reading, value, at, &status)) return false;
        key->fails = true;
        key->status = static_cast<std::int32_t>(status);
        return true;
    }
    Spellings spellings;
    for (const auto& [name, data] : value.items()) {
        const std::string place = memberPlace(at, name);
        std::string folded;
        if (!foldWithoutTwin(reading, name, place, "values", spellings, &folded) ||
            !readRegistryData(reading, data, place, &key->values[folded]))
            return false;
    }
    return true;
}

bool readRegistry(MachineReading& reading, const Json& value, const std::string& at, SimulatedMachine* machine) {
    if (!expectObject(reading, value, at)) return false;
    Spellings spellings;
    for (const auto& [path, key] : value.items()) {
        const std::string place = memberPlace(at, path);
        std::string folded;
        if (!foldWithoutTwin(reading, path, place, "keys", spellings, &folded) ||
            !readRegistryKey(reading, key, place, &machine->registry[folded]))
            return false;
    }
    return true;
}

/* --- Message table, locale names, ID list --- */

// {"error": N} where the call has no error to give: N is checked and dropped.
bool readFailureNumber(MachineReading& reading, const Json& value, const std::string& at) {
    std::uint32_t error = 0;
    return readErrorNumber(reading, value, at, &error);
}

bool readErrorTexts(MachineReading& reading, const Json& value, const std::string& at, SimulatedMachine* machine) {
    if (!expectObject(reading, value, at)) return false;
    for (const auto& [key, text] : value.items()) {
        const std::string place = memberPlace(at, key);
        std::uint32_t number = 0;
        std::string utf8;
        if (!readDecimalKey(reading, key, place, &number)) return false;
        if (isErrorAnswer(text)) {  // the system has no text for it: as if not listed
            if (!readFailureNumber(reading, text, place)) return false;
            continue;
        }
        if (!readText(reading, text, place, &utf8)) return false;
        machine->errorTexts[number] = utf8ToWindows1252(utf8);
    }
    return true;
}

bool readLocaleNames(MachineReading& reading, const Json& value, const std::string& at, SimulatedMachine* machine) {
    if (!expectObject(reading, value, at)) return false;
    for (const auto& [key, names] : value.items()) {
        const std::string place = memberPlace(at, key);
        std::uint16_t langId = 0;
        if (!readHexKey(reading, key, place, &langId)) return false;
        if (isErrorAnswer(names)) {  // the system cannot name the ID: as if not listed
            if (!readFailureNumber(reading, names, place)) return false;
            continue;
        }
        if (!names.is_array() || names.size() != 3)
            return machineFault(reading, place, "expected a list of three texts");
        std::array<std::string, 3>& texts = machine->localeNames[langId];
        for (std::size_t i = 0; i < 3; ++i) {
            if (!readText(reading, names[i], elementPlace(place, i), &texts[i])) return false;
            texts[i] = utf8ToWindows1252(texts[i]);
        }
    }
    return true;
}

// UTF-16LE units (hexadecimal key) to the ANSI bytes they convert to.
bool readAnsiTexts(MachineReading& reading, const Json& value, const std::string& at, SimulatedMachine* machine) {
    if (!expectObject(reading, value, at)) return false;
    for (const auto& [key, text] : value.items()) {
        const std::string place = memberPlace(at, key);
        std::string units;
        std::string bytes;
        if (!readHexBytes(reading, Json(key), place, &units)) return false;
        if (units.size() % 2 != 0) return machineFault(reading, place, "the key must be whole UTF-16 code units");
        if (!readHexBytes(reading, text, place, &bytes)) return false;
        machine->ansiTexts[units] = bytes;
    }
    return true;
}

// One byte per character; what lies above U+00FF has no byte and becomes "?".
std::string latin1Bytes(const std::string& utf8) {
    std::string bytes;
    for (const char32_t point : codePointsOf(utf8)) bytes += point <= 0xFF ? static_cast<char>(point) : '?';
    return bytes;
}

bool readUsbIdText(MachineReading& reading, const Json& ids, SimulatedMachine* machine) {
    machine->usbIdsGiven = true;
    // {"error": N}: the file is there but cannot be read.
    machine->usbIdsUnreadable = isErrorAnswer(ids);
    if (machine->usbIdsUnreadable) return readFailureNumber(reading, ids, "/usbIds");
    std::string utf8;
    if (!readText(reading, ids, "/usbIds", &utf8)) return false;
    machine->usbIds = latin1Bytes(utf8);
    return true;
}

bool readUsbIds(MachineReading& reading, const Json& document, SimulatedMachine* machine) {
    if (document.contains("usbIds") && !readUsbIdText(reading, document["usbIds"], machine)) return false;
    return !document.contains("usbIdsMissing") ||
           readFlag(reading, document["usbIdsMissing"], "/usbIdsMissing", &machine->usbIdsMissing);
}

/* --- The document --- */

using SectionReader = bool (*)(MachineReading&, const Json&, const std::string&, SimulatedMachine*);

bool readDevicesSection(MachineReading& reading, const Json& value, const std::string& at, SimulatedMachine* machine) {
    return readDevices(reading, value, at, &machine->devices);
}

bool readHosted(MachineReading& reading, const Json& value, const std::string& at, SimulatedMachine* machine) {
    return readHostedSection(reading, value, at, &machine->hosted);
}

}  // namespace

bool readMachineDocument(MachineReading& reading, const Json& document, SimulatedMachine* machine) {
    if (!expectObject(reading, document, "")) return false;
    const struct {
        const char* name;
        SectionReader read;
    } sections[] = {
        {"devices", readDevicesSection},  {"registry", readRegistry},   {"errorTexts", readErrorTexts},
        {"localeNames", readLocaleNames}, {"ansiTexts", readAnsiTexts}, {"hosted", readHosted},
    };
    for (const auto& section : sections) {
        const auto found = document.find(section.name);
        if (found != document.end() && !section.read(reading, *found, memberPlace("", section.name), machine))
            return false;
    }
    return readUsbIds(reading, document, machine);
}

namespace {

// "line L, column C" of the parser's position, counted as the parser does:
// byte is one past the last character read, columns count bytes from 1.
std::string placeInText(const std::string& text, std::size_t byte) {
    const std::size_t index = std::min(byte > 0 ? byte - 1 : 0, text.size());
    const auto end = text.begin() + static_cast<std::ptrdiff_t>(index);
    const std::size_t line = 1 + static_cast<std::size_t>(std::count(text.begin(), end, '\n'));
    const std::size_t lastLineEnd = index == 0 ? std::string::npos : text.rfind('\n', index - 1);
    const std::size_t column = lastLineEnd == std::string::npos ? index + 1 : index - lastLineEnd;
    return "line " + std::to_string(line) + ", column " + std::to_string(column);
}

// The DOM parser, but a fault of any kind (a number out of range too) is
// kept with its place instead of thrown.
class FaultKeepingParser : public nlohmann::detail::json_sax_dom_parser<Json> {
public:
    explicit FaultKeepingParser(Json& document) : json_sax_dom_parser(document, false) {}

    template <class Exception>
    bool parse_error(std::size_t byte, const std::string& lastToken, const Exception& error) {
        faultByte = byte;
        faultToken = lastToken;
        faultId = error.id;
        faultText = error.what();
        return json_sax_dom_parser::parse_error(byte, lastToken, error);
    }

    std::size_t faultByte = 0;
    std::string faultToken;
    int faultId = 0;
    std::string faultText;
};

// The parser's own words, without its exception name and position.
std::string parserWords(const std::string& what) {
    const std::size_t start = what.find("parse error");
    const std::size_t words = start == std::string::npos ? std::string::npos : what.find(": ", start);
    return words == std::string::npos ? what : what.substr(words + 2);
}

// "line L, column C: what" of a text that is not JSON. The parser takes a
// NUL for the end of the text, so a NUL is a fault of its own.
bool parseMachineText(const std::string& text, Json* document, std::string* fault) {
    const std::size_t nul = text.find('\0');
    if (nul != std::string::npos) {
        *fault = placeInText(text, nul + 1) + ": a NUL byte in the text";
        return false;
    }
    FaultKeepingParser parser(*document);
    if (Json::sax_parse(text, &parser) && !parser.is_errored()) return true;
    constexpr int numberOverflow = 406;
    if (parser.faultId == numberOverflow) {
        // Placed at the number's first character.
        const std::size_t first = parser.faultByte >= parser.faultToken.size() ? parser.faultByte - parser.faultToken.size() + 1 : 1;
        *fault = placeInText(text, first) + ": the number " + parser.faultToken + " is out of range";
    } else {
        *fault = placeInText(text, parser.faultByte) + ": " + parserWords(parser.faultText);
    }
    return false;
}

}  // namespace

bool readMachineText(const std::string& text, SimulatedMachine* machine, std::string* fault) {
    Json document;
    if (!parseMachineText(text, &document, fault)) return false;
    MachineReading reading;
    if (readMachineDocument(reading, document, machine)) return true;
    *fault = reading.fault;
    return false;
}

bool loadSimulatedMachineText(const std::string& jsonText, const std::string& sourceName, std::string* message) {
    try {
        // The streamed reading leaves what it declines, every fault
        // included, to the whole document's, which words the message.
        SimulatedMachine machine;
        std::string fault;
        if (!streamMachineText(jsonText, &machine)) {
            machine = SimulatedMachine{};
            if (!readMachineText(jsonText, &machine, &fault)) {
                *message = sourceName + ": " + fault;
                return false;
            }
        }
        simulatedMachine = std::move(machine);
        return true;
    } catch (const std::bad_alloc&) {
        *message = sourceName + ": not enough memory to load it";
        return false;
    } catch (const std::exception& error) {
        // Nothing above should throw once the text has parsed; this is the boundary if it does.
        *message = sourceName + ": " + error.what();
        return false;
    }
}

bool loadSimulatedMachine(const std::string& path, std::string* message) {
    std::string text;
    std::string reason;
    if (!readInputFile(path, &text, &reason)) {
        *message = path + ": cannot be read: " + reason;
        return false;
    }
    return loadSimulatedMachineText(text, path, message);
}
