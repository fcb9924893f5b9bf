#include "shell/details/DetailFields.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "lookup/UsbIdSections.h"
#include "model/ReportLines.h"
#include "platform/common/DetailValues.h"

namespace {

void addLines(std::string& text, const NodeDetails& fields, const std::string& indent);

// Labels and values may come from a machine file: none of their bytes ends a line.
void addRecordLines(std::string& text, const DetailField& field, const std::string& indent) {
    for (const NodeDetails& record : field.records) {
        // The record's first field (its name) heads it.
        const std::string name = record.empty() ? std::string() : record.front().shown;
        text += indent + withLineBreaksEscaped(field.label + " " + name) + "\t\r\n";
        addLines(text, NodeDetails(record.begin() + (record.empty() ? 0 : 1), record.end()), indent + "  ");
    }
}

void addLines(std::string& text, const NodeDetails& fields, const std::string& indent) {
    for (const DetailField& field : fields) {
        if (!field.records.empty())
            addRecordLines(text, field, indent);
        else
            text += indent + withLineBreaksEscaped(field.label) + "\t" + withLineBreaksEscaped(field.shown) + "\r\n";
    }
}

void nameClassOf(NodeDetails& record) {
    const auto found =
        std::find_if(record.begin(), record.end(), [](const DetailField& field) { return field.key == "class"; });
    if (found == record.end() || found->json.empty() ||
        found->json.find_first_not_of("0123456789") != std::string::npos)
        return;
    const std::string name =
        usbIdSectionName("C", static_cast<std::uint32_t>(std::strtoul(found->json.c_str(), nullptr, 10) & 0xFF));
    if (!name.empty()) record.insert(found + 1, textField("class_name", "Class name", name));
}

}  // namespace

std::string detailsReportText(const NodeDetails& details) {
    std::string text;
    addLines(text, details, "");
    return text;
}

std::string detailsJsonObject(const NodeDetails& details) {
    std::string json = "{";
    for (std::size_t i = 0; i < details.size(); ++i) {
        const DetailField& field = details[i];
        json += (i > 0 ? ", " : "") + jsonUtf8String(field.key) + ": ";
        if (field.records.empty() && field.key != "interfaces") {
            json += field.json;
            continue;
        }
        json += "[";
        for (std::size_t r = 0; r < field.records.size(); ++r) json += (r > 0 ? ", " : "") + detailsJsonObject(field.records[r]);
        json += "]";
    }
    return json + "}";
}

void nameInterfaceClasses(NodeDetails& details) {
    for (DetailField& field : details)
        if (field.key == "interfaces")
            for (NodeDetails& record : field.records) nameClassOf(record);
}
