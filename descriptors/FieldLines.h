// Report lines described as data: a table holds one row per line (label, the
// field it shows and how), and one writer turns any table into report lines
// against the bytes of a descriptor or driver record.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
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
    const char* label;
    FieldValue value;
    std::uint8_t offset;  // the field's first byte
    std::uint8_t width;   // the field's bytes, little-endian: 1, 2 or 4
    std::int8_t digits;   // of hexText; 0 for as many as the value needs
    const char* text;     // fixedText only
    std::string (*describe)(std::uint32_t field);  // described only
};

constexpr FieldLine hexLine(const char* label, std::uint8_t offset, std::uint8_t width, std::int8_t digits) {
    return {label, FieldValue::hex, offset, width, digits, nullptr, nullptr};
}
constexpr FieldLine fixedTextLine(const char* label, const char* text) {
    return {label, FieldValue::fixedText, 0, 0, 0, text, nullptr};
}
constexpr FieldLine blankLine() { return {"", FieldValue::blank, 0, 0, 0, nullptr, nullptr}; }
constexpr FieldLine describedLine(const char* label, std::uint8_t offset, std::uint8_t width,
                                  std::string (*describe)(std::uint32_t)) {
    return {label, FieldValue::described, offset, width, 0, nullptr, describe};
}
constexpr FieldLine deviceStringLine(const char* label, std::uint8_t indexOffset) {
    return {label, FieldValue::deviceString, indexOffset, 1, 0, nullptr, nullptr};
}
constexpr FieldLine stringWhenIndexedLine(const char* label, std::uint8_t indexOffset) {
    return {label, FieldValue::stringWhenIndexed, indexOffset, 1, 0, nullptr, nullptr};
}
constexpr FieldLine rawBytesLine(const char* label) {
    return {label, FieldValue::rawBytes, 0, 0, 0, nullptr, nullptr};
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

// The little-endian value of width bytes at offset.
std::uint32_t fieldValue(const FieldSource& source, std::size_t offset, std::size_t width);

// Appends one line per row to the current node's report, each label after
// labelPrefix. Returns the texts that the string rows read, in row order.
std::vector<std::string> writeFieldLines(std::span<const FieldLine> table, const FieldSource& source,
                                         const std::string& labelPrefix = std::string());
