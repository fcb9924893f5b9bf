// Report lines described as data: a table holds one row per line (label, the
// field it shows and how), and one writer turns any table into report lines
// against the bytes of a descriptor or driver record.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Platform.h"

enum class FieldValue : std::uint8_t {
    hex,                // "0x" + hexText(field, digits)
    fixedText,          // the row's text
    blank,              // an empty label and an empty value
    described,          // the row's describe function of the field
    deviceString,       // the string the field indexes, read whatever the index
    stringWhenIndexed,  // the same, and a line only when the index is not 0
    rawBytes,           // the descriptor's first bLength bytes, one character each
};

struct FieldLine {
    std::string_view label;
    FieldValue value;
    std::uint8_t offset;  // the field's first byte
    std::uint8_t width;   // the field's bytes, little-endian: 1, 2 or 4
    std::int8_t digits;   // of hexText; 0 for as many as the value needs
    std::string_view text;  // fixedText only
    std::string (*describe)(std::uint32_t field);  // described only
};

constexpr FieldLine hexLine(std::string_view label, std::uint8_t offset, std::uint8_t width, std::int8_t digits) {
    return {label, FieldValue::hex, offset, width, digits, {}, nullptr};
}
constexpr FieldLine fixedTextLine(std::string_view label, std::string_view text) {
    return {label, FieldValue::fixedText, 0, 0, 0, text, nullptr};
}
constexpr FieldLine blankLine() { return {"", FieldValue::blank, 0, 0, 0, {}, nullptr}; }
constexpr FieldLine describedLine(std::string_view label, std::uint8_t offset, std::uint8_t width,
                                  std::string (*describe)(std::uint32_t)) {
    return {label, FieldValue::described, offset, width, 0, {}, describe};
}
constexpr FieldLine deviceStringLine(std::string_view label, std::uint8_t indexOffset) {
    return {label, FieldValue::deviceString, indexOffset, 1, 0, {}, nullptr};
}
constexpr FieldLine stringWhenIndexedLine(std::string_view label, std::uint8_t indexOffset) {
    return {label, FieldValue::stringWhenIndexed, indexOffset, 1, 0, {}, nullptr};
}
constexpr FieldLine rawBytesLine(std::string_view label) {
    return {label, FieldValue::rawBytes, 0, 0, 0, {}, nullptr};
}

// What a table is written against. Only bytes[0 .. size) are ever read; a
// field reaching past them reads its missing bytes as 0 (the callers make
// sure every field lies inside).
struct FieldSource {
    const std::uint8_t* bytes;
    std::size_t size;
    DeviceHandle hubHandle;        // where string rows send their requests
    std::uint32_t connectionIndex;
};

// A whole driver record or descriptor as the source of a table.
template <typename Record>
FieldSource recordFields(const Record& record, DeviceHandle hubHandle = 0, std::uint32_t connectionIndex = 0) {
    return FieldSource{reinterpret_cast<const std::uint8_t*>(&record), sizeof record, hubHandle, connectionIndex};
}

// The little-endian value of width bytes at offset.
std::uint32_t fieldValue(const FieldSource& source, std::size_t offset, std::size_t width);

// Appends one line per row to the current node's report, each label after
// labelPrefix. Returns the texts that the string rows read, in row order.
std::vector<std::string> writeFieldLines(std::span<const FieldLine> table, const FieldSource& source,
                                         const std::string& labelPrefix = std::string());
