// Descriptors described as data: a table holds one row per field (name, size,
// how its value is shown and what explains it), and one walker reads any table
// against the bytes of one descriptor, doing every bounds check itself.
//
// A row's offset is where the row before it ended, as the documents' tables
// lay fields out; that is what lets counted arrays (baSourceID(1..p)) move the
// fields after them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <string_view>

#include "descriptors/decoding/DecodedDescriptors.h"

enum class BusSpeed : std::uint8_t { unknown, low, full, high, super };

// What meanings may look at beyond the field: the device's strings and speed,
// and the interface a class-specific descriptor sits in.
struct DecodeState {
    const std::map<std::uint8_t, std::string>* strings = nullptr;
    BusSpeed speed = BusSpeed::unknown;
    std::uint8_t interfaceClass = 0;
    std::uint8_t interfaceSubClass = 0;
    std::uint8_t interfaceProtocol = 0;
    std::uint8_t interfaceNumber = 0;
    std::uint8_t endpointAttributes = 0;  // of the endpoint a companion follows
};

// The row's field as decoded, the descriptor's fields before it, the state.
struct FieldContext {
    const DecodeState& state;
    const DecodedDescriptor& descriptor;
};

using Explain = void (*)(DecodedField& field, const FieldContext& context);

enum class Shown : std::uint8_t {
    decimal,        // "9"
    hex,            // "0x" and two digits a byte
    bcd,            // "2.00": binary-coded decimal release numbers
    stringIndex,    // the index, and the string's text when the caller knows it
    bytes,          // hex bytes "0a 1b": never a number, whatever the size
    uuid,           // 16 bytes as a UUID, its first three groups little-endian
    signedDecimal,  // two's complement of the field's size
};

struct FieldSpec {
    std::string_view name;
    std::uint8_t size = 1;  // bytes (of one element when repeated); 0: the value of sizeField, or sizeOf's
    Shown shown = Shown::decimal;
    Explain explain = nullptr;
    std::string_view sizeField{};
    std::size_t (*sizeOf)(const DecodedDescriptor& soFar) = nullptr;
    // A repeat: countField's value (plus countAdjust) times, or with
    // repeatsToEnd as many elements as bLength holds before its last
    // `leaving` bytes. It covers this row and the next group - 1 rows,
    // element by element, named name(firstIndex), name(firstIndex + 1), ...
    std::string_view countField{};
    std::int8_t countAdjust = 0;
    bool repeatsToEnd = false;
    std::uint8_t leaving = 0;
    std::uint8_t group = 1;
    std::uint8_t firstIndex = 1;
    // From this row on, a bLength that ends before the row is a short form
    // the documents allow, not a truncation.
    bool optional = false;
    // A row that only some forms have: read when this says so of the fields before it.
    bool (*presentWhen)(const DecodedDescriptor& soFar) = nullptr;
};

constexpr FieldSpec dec(std::string_view name, std::uint8_t size = 1, Explain explain = nullptr) {
    return {.name = name, .size = size, .shown = Shown::decimal, .explain = explain};
}
constexpr FieldSpec hex(std::string_view name, std::uint8_t size = 1, Explain explain = nullptr) {
    return {.name = name, .size = size, .shown = Shown::hex, .explain = explain};
}
constexpr FieldSpec bcd(std::string_view name, std::uint8_t size = 2) {
    return {.name = name, .size = size, .shown = Shown::bcd};
}
constexpr FieldSpec signedDec(std::string_view name, std::uint8_t size, Explain explain = nullptr) {
    return {.name = name, .size = size, .shown = Shown::signedDecimal, .explain = explain};
}
constexpr FieldSpec stringIndex(std::string_view name) {
    return {.name = name, .size = 1, .shown = Shown::stringIndex};
}
constexpr FieldSpec byteList(std::string_view name, std::uint8_t size, Explain explain = nullptr) {
    return {.name = name, .size = size, .shown = Shown::bytes, .explain = explain};
}
constexpr FieldSpec uuid(std::string_view name, Explain explain = nullptr) {
    return {.name = name, .size = 16, .shown = Shown::uuid, .explain = explain};
}

// Modifiers of a row.
constexpr FieldSpec sizedBy(FieldSpec row, std::string_view sizeField) {
    row.size = 0;
    row.sizeField = sizeField;
    return row;
}
constexpr FieldSpec sizedBy(FieldSpec row, std::size_t (*sizeOf)(const DecodedDescriptor&)) {
    row.size = 0;
    row.sizeOf = sizeOf;
    return row;
}
constexpr FieldSpec countedBy(FieldSpec row, std::string_view countField, std::int8_t adjust = 0,
                              std::uint8_t group = 1, std::uint8_t firstIndex = 1) {
    row.countField = countField;
    row.countAdjust = adjust;
    row.group = group;
    row.firstIndex = firstIndex;
    return row;
}
constexpr FieldSpec toEnd(FieldSpec row, std::uint8_t leaving = 0, std::uint8_t group = 1,
                          std::uint8_t firstIndex = 1) {
    row.repeatsToEnd = true;
    row.leaving = leaving;
    row.group = group;
    row.firstIndex = firstIndex;
    return row;
}
constexpr FieldSpec presentWhen(FieldSpec row, bool (*when)(const DecodedDescriptor&)) {
    row.presentWhen = when;
    return row;
}
constexpr FieldSpec optionalFrom(FieldSpec row) {
    row.optional = true;
    return row;
}

// The rows every descriptor starts with.
inline constexpr FieldSpec lengthRow = dec("bLength");
inline constexpr FieldSpec typeRow = dec("bDescriptorType");
inline constexpr FieldSpec subtypeRow = hex("bDescriptorSubtype");

// Decodes one descriptor led by bLength: the fields inside both bLength and
// the bytes there are, bLength and bDescriptorType whatever bLength says.
// A field that does not fit ends the walk with a note; bytes of bLength past
// the known fields become the field "surplus", bytes past bLength the field
// "after bLength" (the block held more than the descriptor), both as hex.
void decodeDescriptorFields(std::span<const FieldSpec> table, std::string_view bytes, const DecodeState& state,
                            DecodedDescriptor& out);

// The same for a block with no bLength (a status word): its size is the
// bytes there are.
void decodeBlockFields(std::span<const FieldSpec> table, std::string_view bytes, const DecodeState& state,
                       DecodedDescriptor& out);

// A descriptor of the given type, decoded from its table.
DecodedDescriptor decodedFromTable(std::string_view type, std::span<const FieldSpec> table, std::string_view bytes,
                                   const DecodeState& state);

// A descriptor the decoder has no table for: bLength and bDescriptorType,
// then the rest of its bytes once, as hex.
DecodedDescriptor undecodedDescriptor(std::string_view type, std::string_view bytes, const DecodeState& state);

// The value of the last earlier field so named; fallback when there is none.
std::uint64_t earlierValue(const DecodedDescriptor& descriptor, std::string_view name, std::uint64_t fallback = 0);

// "0a 1b 2c": two lowercase digits a byte, spaces between.
std::string hexBytesText(std::string_view bytes);

// "0x" and exactly digits lowercase hexadecimal digits.
std::string hexNumberText(std::uint64_t value, std::size_t digits);

// The byte at `at`, 0 past the end.
std::uint8_t byteAt(std::string_view bytes, std::size_t at);

// Adds a sentence to the descriptor's note, "; " between sentences.
void appendNote(DecodedDescriptor& out, const std::string& note);
