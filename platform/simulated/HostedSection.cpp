#include "platform/simulated/HostedSection.h"

#include "platform/common/Windows1252.h"
#include "platform/simulated/DescriptorBlocksFields.h"

namespace {

// A text (its UTF-8 bytes) or {"hex": "..."} for bytes that are not UTF-8.
bool readBytes(MachineReading& reading, const Json& value, const std::string& at, std::string* bytes) {
    if (value.is_string()) {
        *bytes = value.get<std::string>();
        return true;
    }
    if (!isHexAnswer(value)) return machineFault(reading, at, "expected a text or {\"hex\": \"...\"}");
    return readHexBytes(reading, value["hex"], memberPlace(at, "hex"), bytes);
}

bool readMember(MachineReading& reading, const Json& object, const char* name, const std::string& at,
                std::string* bytes) {
    const auto found = object.find(name);
    if (found == object.end()) return machineFault(reading, at, std::string("\"") + name + "\" is missing");
    return readBytes(reading, *found, memberPlace(at, name), bytes);
}

bool isOneJsonValue(const std::string& text) {
    for (const char c : text)
        if (c < ' ' || c > '~') return false;
    return Json::accept(text);
}

bool readDetails(MachineReading& reading, const Json& value, const std::string& at, NodeDetails* details);

bool readField(MachineReading& reading, const Json& value, const std::string& at, DetailField* field) {
    if (!expectObject(reading, value, at) || !readMember(reading, value, "key", at, &field->key) ||
        !readMember(reading, value, "label", at, &field->label))
        return false;
    const auto records = value.find("records");
    if (records != value.end()) {
        const std::string place = memberPlace(at, "records");
        if (!records->is_array()) return machineFault(reading, place, "expected a list of field lists");
        field->records.resize(records->size());
        for (std::size_t i = 0; i < records->size(); ++i)
            if (!readDetails(reading, (*records)[i], elementPlace(place, i), &field->records[i])) return false;
        return true;
    }
    if (!readMember(reading, value, "json", at, &field->json) ||
        !readMember(reading, value, "shown", at, &field->shown))
        return false;
    return isOneJsonValue(field->json) ||
           machineFault(reading, memberPlace(at, "json"), "expected one JSON value in printable ASCII");
}

bool readDetails(MachineReading& reading, const Json& value, const std::string& at, NodeDetails* details) {
    if (!value.is_array()) return machineFault(reading, at, "expected a list of fields");
    details->resize(value.size());
    for (std::size_t i = 0; i < value.size(); ++i)
        if (!readField(reading, value[i], elementPlace(at, i), &(*details)[i])) return false;
    return true;
}

/* --- A place's raw descriptor blocks and strings --- */

bool readIndexKey(MachineReading& reading, const std::string& key, const std::string& at, std::uint8_t* index) {
    std::uint32_t number = 0;
    if (!readDecimalKey(reading, key, at, &number)) return false;
    if (number > 0xFF) return machineFault(reading, memberPlace(at, key), "expected an index from 0 to 255");
    *index = static_cast<std::uint8_t>(number);
    return true;
}

using ByteReader = bool (*)(MachineReading&, const Json&, const std::string&, std::string*);

// {"3": ..., ...}: texts or blocks by an index (a string's, an interface's).
bool readIndexed(MachineReading& reading, const Json& value, const std::string& at,
                 std::map<std::uint8_t, std::string>* byIndex, ByteReader readOne) {
    if (!expectObject(reading, value, at)) return false;
    for (const auto& [key, one] : value.items()) {
        std::uint8_t index = 0;
        if (!readIndexKey(reading, key, at, &index) || !readOne(reading, one, memberPlace(at, key), &(*byIndex)[index]))
            return false;
    }
    return true;
}

bool readStrings(MachineReading& reading, const Json& value, const std::string& at,
                 std::map<std::uint8_t, std::string>* strings) {
    return readIndexed(reading, value, at, strings, readBytes);
}

bool readList(MachineReading& reading, const Json& value, const std::string& at, std::vector<std::string>* list,
              ByteReader readOne) {
    if (!value.is_array()) return machineFault(reading, at, "expected a list");
    list->resize(value.size());
    for (std::size_t i = 0; i < value.size(); ++i)
        if (!readOne(reading, value[i], elementPlace(at, i), &(*list)[i])) return false;
    return true;
}

bool readPortStatus(MachineReading& reading, const Json& value, const std::string& at, std::vector<std::uint32_t>* status) {
    if (!value.is_array()) return machineFault(reading, at, "expected a list of port status words");
    for (std::size_t i = 0; i < value.size(); ++i) {
        std::uint64_t word = 0;
        if (!readInteger(reading, value[i], elementPlace(at, i), &word)) return false;
        if (word > 0xFFFFFFFFu) return machineFault(reading, elementPlace(at, i), "expected a 32-bit status word");
        status->push_back(static_cast<std::uint32_t>(word));
    }
    return true;
}

bool readOptionalBlock(MachineReading& reading, const std::string& name, const Json& value, const std::string& at,
                       DescriptorBlocks* blocks, bool* known) {
    for (const OptionalBlockField& field : optionalBlockFields) {
        if (name != field.name) continue;
        *known = true;
        return readHexBytes(reading, value, at, &(blocks->*field.block).emplace());
    }
    *known = false;
    return true;
}

bool readBlockMember(MachineReading& reading, const std::string& name, const Json& value, const std::string& at,
                     DescriptorBlocks* blocks) {
    if (name == "descriptors") return readHexBytes(reading, value, at, &blocks->descriptors);
    if (name == "otherSpeedConfigurations")
        return readList(reading, value, at, &blocks->otherSpeedConfigurations, readHexBytes);
    if (name == "hubPortStatus") return readPortStatus(reading, value, at, &blocks->hubPortStatus);
    if (name == "superSpeedHub") return readFlag(reading, value, at, &blocks->superSpeedHub);
    if (name == "hidReportDescriptors")
        return readIndexed(reading, value, at, &blocks->hidReportDescriptors, readHexBytes);
    if (name == "strings") return readStrings(reading, value, at, &blocks->strings);
    if (name == "needsAccess") return readList(reading, value, at, &blocks->needsAccess, readText);
    if (name == "speed") return readBytes(reading, value, at, &blocks->speed);
    bool known = false;
    if (!readOptionalBlock(reading, name, value, at, blocks, &known)) return false;
    return known || machineFault(reading, at, "is no descriptor block");
}

// What the system did not give is not there, and stays absent.
bool readDescriptorBlocks(MachineReading& reading, const Json& value, const std::string& at, DescriptorBlocks* blocks) {
    if (!expectObject(reading, value, at)) return false;
    if (!value.contains("descriptors")) return machineFault(reading, at, "\"descriptors\" is missing");
    for (const auto& [name, member] : value.items())
        if (!readBlockMember(reading, name, member, memberPlace(at, name), blocks)) return false;
    return true;
}

// Each place's entry is an object, so that more of what the system holds
// of a node can stand beside its details.
bool readNodes(MachineReading& reading, const Json& value, const std::string& at, SimulatedHosted* hosted) {
    if (!expectObject(reading, value, at)) return false;
    hosted->hasDetails = true;
    for (const auto& [key, node] : value.items()) {
        const std::string place = memberPlace(at, key);
        if (!expectObject(reading, node, place)) return false;
        const std::string placeKey = utf8ToWindows1252(key);
        const auto details = node.find("details");
        if (details != node.end() &&
            !readDetails(reading, *details, memberPlace(place, "details"), &hosted->details[placeKey]))
            return false;
        const auto blocks = node.find("descriptorBlocks");
        if (blocks != node.end() && !readDescriptorBlocks(reading, *blocks, memberPlace(place, "descriptorBlocks"),
                                                          &hosted->descriptorBlocks[placeKey]))
            return false;
        const auto strings = node.find("deviceStrings");
        if (strings != node.end() &&
            !readStrings(reading, *strings, memberPlace(place, "deviceStrings"), &hosted->deviceStrings[placeKey]))
            return false;
    }
    return true;
}

bool readReportTexts(MachineReading& reading, const Json& value, const std::string& at, SimulatedHosted* hosted) {
    if (!value.is_array()) return machineFault(reading, at, "expected a list of {\"text\", \"shown\"}");
    for (std::size_t i = 0; i < value.size(); ++i) {
        const std::string place = elementPlace(at, i);
        std::string text;
        std::string shown;
        if (!expectObject(reading, value[i], place) || !readMember(reading, value[i], "text", place, &text) ||
            !readMember(reading, value[i], "shown", place, &shown))
            return false;
        hosted->reportTexts[text] = shown;
    }
    return true;
}

}  // namespace

bool readHostedSection(MachineReading& reading, const Json& section, const std::string& at, SimulatedHosted* hosted) {
    if (!expectObject(reading, section, at)) return false;
    hosted->given = true;
    const auto nodes = section.find("nodes");
    if (nodes != section.end() && !readNodes(reading, *nodes, memberPlace(at, "nodes"), hosted)) return false;
    const auto blocks = section.find("descriptorBlocks");
    if (blocks != section.end() &&
        !readFlag(reading, *blocks, memberPlace(at, "descriptorBlocks"), &hosted->hasDescriptorBlocks))
        return false;
    const auto texts = section.find("reportTexts");
    if (texts != section.end() && !readReportTexts(reading, *texts, memberPlace(at, "reportTexts"), hosted))
        return false;
    const auto note = section.find("missingIdListNote");
    return note == section.end() ||
           readBytes(reading, *note, memberPlace(at, "missingIdListNote"), &hosted->missingIdListNote);
}
