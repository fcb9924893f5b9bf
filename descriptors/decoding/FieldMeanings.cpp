#include "descriptors/decoding/FieldMeanings.h"

#include <bit>

#include "lookup/UsbIdSections.h"

std::string_view nameOf(std::span<const NamedValue> table, std::uint64_t value) {
    for (const NamedValue& row : table) {
        if (row.value == value) return row.name;
    }
    return {};
}

void nameFrom(DecodedField& field, std::span<const NamedValue> table) {
    field.meaning = std::string(nameOf(table, field.number));
}

void addBit(DecodedField& field, std::string text) {
    if (!field.meaning.empty()) field.meaning += ", ";
    field.meaning += text;
    field.bits.push_back(std::move(text));
}

void listOtherBits(DecodedField& field, std::uint64_t covered) {
    const std::uint64_t others = field.number & ~covered;
    for (unsigned bit = 0; bit < 64; ++bit) {
        if ((others >> bit) & 1u) addBit(field, "bit " + std::to_string(bit));
    }
}

void listBits(DecodedField& field, std::span<const BitName> table) {
    std::uint64_t covered = 0;
    for (const BitName& row : table) {
        covered |= row.mask;
        if ((field.number & row.mask) != 0) addBit(field, std::string(row.name));
    }
    listOtherBits(field, covered);
}

void nameFromSection(DecodedField& field, std::string_view section) {
    field.meaning = usbIdSectionName(section, static_cast<std::uint32_t>(field.number));
}

void explainMilliamperes2(DecodedField& field, const FieldContext&) {
    field.meaning = std::to_string(2 * field.number) + " mA";
}

void explainEndpointAddress(DecodedField& field, const FieldContext&) {
    field.meaning = "EP " + std::to_string(field.number & 0x0F) + ((field.number & 0x80) != 0 ? " IN" : " OUT");
    if ((field.number & 0x70) != 0) field.meaning += ", reserved bits set";
}

void explainInterfaceClass(DecodedField& field, const FieldContext&) { nameFromSection(field, "C"); }

void explainInterfaceSubClass(DecodedField& field, const FieldContext& context) {
    if (context.descriptor.fields.empty()) return;
    const auto cls = static_cast<std::uint32_t>(context.descriptor.fields.back().number);
    field.meaning = usbIdSectionName("C", cls, static_cast<std::uint32_t>(field.number));
}

void explainInterfaceProtocol(DecodedField& field, const FieldContext& context) {
    const auto& fields = context.descriptor.fields;
    if (fields.size() < 2) return;
    field.meaning =
        usbIdSectionName("C", static_cast<std::uint32_t>(fields[fields.size() - 2].number),
                         static_cast<std::uint32_t>(fields.back().number), static_cast<std::uint32_t>(field.number));
}

void explainMicroseconds(DecodedField& field, const FieldContext&) {
    field.meaning = std::to_string(field.number) + " us";
}
void explainMilliseconds(DecodedField& field, const FieldContext&) {
    field.meaning = std::to_string(field.number) + " ms";
}
void explainBytes(DecodedField& field, const FieldContext&) { field.meaning = std::to_string(field.number) + " bytes"; }

void explainAudioTerminalType(DecodedField& field, const FieldContext&) { nameFromSection(field, "AT"); }
void explainVideoTerminalType(DecodedField& field, const FieldContext&) { nameFromSection(field, "VT"); }

// A LANGID: the primary language in the low 10 bits, the sublanguage above.
void explainLanguage(DecodedField& field, const FieldContext&) {
    const auto primary = static_cast<std::uint32_t>(field.number & 0x3FF);
    const auto sub = static_cast<std::uint32_t>(field.number >> 10);
    field.meaning = usbIdSectionName("L", primary);
    const std::string dialect = usbIdSectionName("L", primary, sub);
    if (!dialect.empty()) field.meaning += " (" + dialect + ")";
}
