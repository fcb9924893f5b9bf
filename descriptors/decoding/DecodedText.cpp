// The text view: one block per descriptor, its fields one a line (name,
// value, meaning), the set bits of a bitmap below it, children indented.
#include <algorithm>

#include "descriptors/decoding/DecodedDescriptors.h"
#include "descriptors/decoding/OutputText.h"

namespace {

constexpr std::size_t nameColumn = 24;
constexpr std::size_t valueColumn = 8;
constexpr std::size_t deepestIndent = 16;  // HID collections deeper than this stay at it
constexpr std::size_t hexBytesPerLine = 16;

void appendLine(std::string& out, std::size_t indent, const std::string& text) {
    out.append(indent, ' ');
    out += text;
    out += "\r\n";
}

std::string padded(std::string text, std::size_t width) {
    if (text.size() < width)
        text.append(width - text.size(), ' ');
    else
        text += ' ';
    return text;
}

std::string rightAligned(const std::string& text, std::size_t width) {
    return text.size() < width ? std::string(width - text.size(), ' ') + text : text;
}

// Long hex texts continue below, under the value's first byte.
std::vector<std::string> valueLines(const DecodedField& field) {
    const std::string shown = textViewSafe(field.shown);
    if (field.isNumber || shown.size() <= 3 * hexBytesPerLine) return {shown};
    std::vector<std::string> lines;
    for (std::size_t at = 0; at < shown.size(); at += 3 * hexBytesPerLine)
        lines.push_back(shown.substr(at, 3 * hexBytesPerLine - 1));
    return lines;
}

void appendField(std::string& out, std::size_t indent, const DecodedField& field) {
    const std::size_t itemIndent = indent + 2 * std::min<std::size_t>(field.depth, deepestIndent);
    const std::vector<std::string> values = valueLines(field);
    std::string line = padded(textViewSafe(field.name), nameColumn) + rightAligned(values.front(), valueColumn);
    std::string beside;
    if (!field.text.empty() && field.isNumber) beside = textViewSafe(field.text);
    if (field.bits.empty() && !field.meaning.empty())
        beside += beside.empty() ? textViewSafe(field.meaning) : " (" + textViewSafe(field.meaning) + ")";
    if (!beside.empty()) line += "  " + beside;
    while (!line.empty() && line.back() == ' ') line.pop_back();
    appendLine(out, itemIndent, line);
    for (std::size_t i = 1; i < values.size(); ++i) appendLine(out, itemIndent + nameColumn, values[i]);
    for (const std::string& bit : field.bits) appendLine(out, itemIndent + 2, textViewSafe(bit));
}

// Nesting is USB's own (configuration, interface, endpoint, companion), never
// deeper than the input can make it, so the recursion is bounded.
void appendDescriptor(std::string& out, std::size_t indent, const DecodedDescriptor& descriptor) {
    appendLine(out, indent, textViewSafe(descriptor.type) + ":");
    for (const DecodedField& field : descriptor.fields) appendField(out, indent + 2, field);
    if (!descriptor.note.empty()) appendLine(out, indent + 2, "Note: " + textViewSafe(descriptor.note));
    for (const DecodedDescriptor& child : descriptor.children) appendDescriptor(out, indent + 2, child);
}

}  // namespace

std::string decodedDescriptorsText(const std::vector<DecodedDescriptor>& decoded) {
    std::string out;
    for (const DecodedDescriptor& descriptor : decoded) appendDescriptor(out, 0, descriptor);
    return out;
}
