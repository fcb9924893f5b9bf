// The JSON view: an array of descriptors, fields in order, numbers as
// numbers; one field a line, so that a diff of two devices reads well.
#include "descriptors/decoding/DecodedDescriptors.h"
#include "descriptors/decoding/OutputText.h"

namespace {

// Each piece appended where it belongs, no text made to be copied: a
// device's view has a few hundred fields.
void appendMember(std::string& out, std::string_view key, std::string_view text) {
    ((out += ", \"") += key) += "\": ";
    appendJsonQuoted(out, text);
}

void appendField(std::string& out, std::string_view indent, const DecodedField& field, bool last) {
    (out += indent) += "{\"name\": ";
    appendJsonQuoted(out, field.name);
    out += ", \"value\": ";
    if (field.isNumber)
        out += std::to_string(field.number);
    else
        appendJsonQuoted(out, field.text);
    if (field.isNumber && !field.text.empty()) appendMember(out, "text", field.text);
    if (!field.meaning.empty()) appendMember(out, "meaning", field.meaning);
    if (field.depth != 0) (out += ", \"depth\": ") += std::to_string(field.depth);
    out += last ? "}\n" : "},\n";
}

void appendDescriptors(std::string& out, std::string_view indent, const std::vector<DecodedDescriptor>& list);

// Bounded recursion: the nesting is USB's own, at most a few levels.
void appendDescriptor(std::string& out, std::string_view indent, const DecodedDescriptor& descriptor, bool last) {
    const std::string inner = std::string(indent) + "  ";
    const std::string fieldIndent = inner + "  ";
    (out += indent) += "{\"type\": ";
    appendJsonQuoted(out, descriptor.type);
    (out += ",\n") += inner;
    out += "\"fields\": [";
    if (!descriptor.fields.empty()) out += "\n";
    for (std::size_t i = 0; i < descriptor.fields.size(); ++i)
        appendField(out, fieldIndent, descriptor.fields[i], i + 1 == descriptor.fields.size());
    if (!descriptor.fields.empty()) out += inner;
    (out += "],\n") += inner;
    out += "\"descriptors\": ";
    appendDescriptors(out, inner, descriptor.children);
    if (!descriptor.note.empty()) {
        ((out += ",\n") += inner) += "\"note\": ";
        appendJsonQuoted(out, descriptor.note);
    }
    ((out += "\n") += indent) += last ? "}\n" : "},\n";
}

void appendDescriptors(std::string& out, std::string_view indent, const std::vector<DecodedDescriptor>& list) {
    if (list.empty()) {
        out += "[]";
        return;
    }
    out += "[\n";
    const std::string inner = std::string(indent) + "  ";
    for (std::size_t i = 0; i < list.size(); ++i) appendDescriptor(out, inner, list[i], i + 1 == list.size());
    out += indent;
    out += "]";
}

}  // namespace

std::string decodedDescriptorsJson(const std::vector<DecodedDescriptor>& decoded) {
    std::string out;
    appendDescriptors(out, "", decoded);
    out += "\n";
    return out;
}
