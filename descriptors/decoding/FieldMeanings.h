// The pieces field meanings are made of: names from small tables beside the
// decoders, names from the ID list's sections, set bits listed by name.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "descriptors/decoding/FieldTable.h"

struct NamedValue {
    std::uint32_t value;
    std::string_view name;
};

// One bit (or a field of bits, mask > 1 bit) of a bitmap and what it means
// when set; with a mask of several bits, values names each setting.
struct BitName {
    std::uint32_t mask;
    std::string_view name;
};

// The name of the field's number in the table; empty when there is none.
std::string_view nameOf(std::span<const NamedValue> table, std::uint64_t value);

// meaning = the table's name of the number, when there is one.
void nameFrom(DecodedField& field, std::span<const NamedValue> table);

// Each bit of the table that is set in the field becomes a text of bits;
// set bits no row names are listed as "bit N". meaning joins them.
void listBits(DecodedField& field, std::span<const BitName> table);

// The bits of the field past those covered, named "bit N".
void listOtherBits(DecodedField& field, std::uint64_t covered);

// Sets bits and meaning from texts gathered by the caller.
void addBit(DecodedField& field, std::string text);

// Explanations made from one table each: the table's set bits, or the
// table's name of the number.
template <const auto& table>
void bitsOf(DecodedField& field, const FieldContext&) {
    listBits(field, table);
}
template <const auto& table>
void namedBy(DecodedField& field, const FieldContext&) {
    nameFrom(field, table);
}

// meaning from an ID list section, by the field's number.
void nameFromSection(DecodedField& field, std::string_view section);

// Field explanations many descriptors share.
void explainMilliamperes2(DecodedField& field, const FieldContext& context);      // bMaxPower in 2 mA units
void explainEndpointAddress(DecodedField& field, const FieldContext& context);    // "EP 1 IN"
void explainInterfaceClass(DecodedField& field, const FieldContext& context);     // C section, class
void explainInterfaceSubClass(DecodedField& field, const FieldContext& context);  // C section, class > subclass
void explainInterfaceProtocol(DecodedField& field, const FieldContext& context);  // C section, > protocol
void explainMicroseconds(DecodedField& field, const FieldContext& context);
void explainMilliseconds(DecodedField& field, const FieldContext& context);
void explainBytes(DecodedField& field, const FieldContext& context);
void explainAudioTerminalType(DecodedField& field, const FieldContext& context);  // AT section
void explainVideoTerminalType(DecodedField& field, const FieldContext& context);  // VT section
void explainLanguage(DecodedField& field, const FieldContext& context);           // L section
