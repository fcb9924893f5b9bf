// A device's descriptors decoded field by field, beside the report: every
// block the caller has bytes for becomes a tree of descriptors, each a list
// of fields with the USB documents' names, values and meanings, shown as text
// for people or as JSON for programs.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/DescriptorBlocks.h"

struct DecodedField {
    std::string name;          // the USB documents' name: "bLength", "bmAttributes", or an item name for HID reports
    bool isNumber = false;     // numbers stay numbers in JSON
    std::uint64_t number = 0;  // when isNumber
    std::string text;          // otherwise: a string descriptor's UTF-8 text, a UUID, hex bytes "0a 1b ..."
    std::string shown;         // how the text view shows the value: "0x0200", "2.00", "0x81", "9"
    std::string meaning;       // where the documents define one: "Hub", "EP 1 IN", "100 mA"; empty otherwise
    std::vector<std::string> bits;  // a bitmap's set bits, one text each; meaning is them joined by ", "
    std::uint8_t depth = 0;         // HID report items: the collections they sit in
};

struct DecodedDescriptor {
    std::string type;  // "Device", "Configuration", "Interface", "Endpoint", "BOS", "HID Report", "CDC Union", ...
    std::vector<DecodedField> fields;
    std::vector<DecodedDescriptor> children;  // configuration > interface > class descriptors, endpoint > companion
    std::string note;  // where decoding stopped and why, or what was left undecoded; empty when whole
};

// Every block of one device the caller has bytes for (platform/DescriptorBlocks.h).
// Optional blocks the caller could not get are named in needsAccess (e.g.
// "BOS", "Device Qualifier", "Device Status") so the view can say once that
// they need usbfs write access.
using DeviceDescriptorBytes = DescriptorBlocks;

std::vector<DecodedDescriptor> decodeDeviceDescriptors(const DeviceDescriptorBytes& bytes);

// Names as the view's notes join them: "a", "a and b", "a, b and c".
std::string joinedNames(const std::vector<std::string>& names);

// UTF-8, CR LF line ends: indented blocks, one field a line (name, value,
// meaning), the set bits of a bitmap indented below it.
std::string decodedDescriptorsText(const std::vector<DecodedDescriptor>& decoded);

// ASCII JSON (anything else escaped \uXXXX): an array of
// {"type", "fields": [{"name", "value", "meaning"?, "text"?}], "descriptors", "note"?}.
std::string decodedDescriptorsJson(const std::vector<DecodedDescriptor>& decoded);
