#include "platform/simulated/HostedSection.h"

#include "platform/common/Windows1252.h"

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

// Each place's entry is an object, so that more of what the system holds
// of a node can stand beside its details.
bool readNodes(MachineReading& reading, const Json& value, const std::string& at, SimulatedHosted* hosted) {
    if (!expectObject(reading, value, at)) return false;
    hosted->hasDetails = true;
    for (const auto& [key, node] : value.items()) {
        const std::string place = memberPlace(at, key);
        if (!expectObject(reading, node, place)) return false;
        const auto details = node.find("details");
        if (details == node.end()) continue;
        if (!readDetails(reading, *details, memberPlace(place, "details"), &hosted->details[utf8ToWindows1252(key)]))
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
    const auto texts = section.find("reportTexts");
    if (texts != section.end() && !readReportTexts(reading, *texts, memberPlace(at, "reportTexts"), hosted))
        return false;
    const auto note = section.find("missingIdListNote");
    return note == section.end() ||
           readBytes(reading, *note, memberPlace(at, "missingIdListNote"), &hosted->missingIdListNote);
}
