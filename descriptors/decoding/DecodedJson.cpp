// The JSON view: an array of descriptors, fields in order, numbers as
// numbers; one field a line, so that a diff of two devices reads well.
#include "descriptors/decoding/DecodedDescriptors.h"
#include "descriptors/decoding/OutputText.h"

namespace {

void appendField(std::string& out, const std::string& indent, const DecodedField& field, bool last) {
    out += indent + "{\"name\": " + jsonQuoted(field.name) + ", \"value\": ";
    out += field.isNumber ? std::to_string(field.number) : jsonQuoted(field.text);
    if (field.isNumber && !field.text.empty()) out += ", \"text\": " + jsonQuoted(field.text);
    if (!field.meaning.empty()) out += ", \"meaning\": " + jsonQuoted(field.meaning);
    if (field.depth != 0) out += ", \"depth\": " + std::to_string(field.depth);
    out += last ? "}\n" : "},\n";
}

void appendDescriptors(std::string& out, const std::string& indent, const std::vector<DecodedDescriptor>& list);

// Bounded recursion: the nesting is USB's own, at most a few levels.
void appendDescriptor(std::string& out, const std::string& indent, const DecodedDescriptor& descriptor, bool last) {
    const std::string inner = indent + "  ";
    out += indent + "{\"type\": " + jsonQuoted(descriptor.type) + ",\n";
    out += inner + "\"fields\": [";
    if (!descriptor.fields.empty()) out += "\n";
    for (std::size_t i = 0; i < descriptor.fields.size(); ++i)
        appendField(out, inner + "  ", descriptor.fields[i], i + 1 == descriptor.fields.size());
    out += descriptor.fields.empty() ? "],\n" : inner + "],\n";
    out += inner + "\"descriptors\": ";
    appendDescriptors(out, inner, descriptor.children);
    if (!descriptor.note.empty()) out += ",\n" + inner + "\"note\": " + jsonQuoted(descriptor.note);
    out += "\n" + indent + (last ? "}\n" : "},\n");
}

void appendDescriptors(std::string& out, const std::string& indent, const std::vector<DecodedDescriptor>& list) {
    if (list.empty()) {
        out += "[]";
        return;
    }
    out += "[\n";
    for (std::size_t i = 0; i < list.size(); ++i) appendDescriptor(out, indent + "  ", list[i], i + 1 == list.size());
    out += indent + "]";
}

}  // namespace

std::string decodedDescriptorsJson(const std::vector<DecodedDescriptor>& decoded) {
    std::string out;
    appendDescriptors(out, "", decoded);
    out += "\n";
    return out;
}
