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

// Every block of one device the caller has bytes for. Optional blocks the
// caller could not get are named in needsAccess (e.g. "BOS", "Device
// Qualifier", "Device Status") so the view can say once that they need usbfs
// write access.
struct DeviceDescriptorBytes {
    std::string
        descriptors;  // sysfs `descriptors`: the device descriptor, then every configuration as the kernel fetched it
    std::optional<std::string> bos, deviceQualifier, deviceStatus, debug, otg, hubDescriptor;
    std::vector<std::string> otherSpeedConfigurations;
    std::vector<std::uint32_t> hubPortStatus;  // wPortStatus | wPortChange << 16 per port, from 1
    bool superSpeedHub = false;                // hub descriptor type 0x2A, and SuperSpeed port status bits
    std::map<std::uint8_t, std::string> hidReportDescriptors;  // by interface number: sysfs report_descriptor
    std::map<std::uint8_t, std::string> strings;               // string index -> UTF-8 text, where known
    std::vector<std::string> needsAccess;
    std::string speed;  // sysfs `speed` ("1.5", "12", "480", "5000", ...); empty when unknown
};

std::vector<DecodedDescriptor> decodeDeviceDescriptors(const DeviceDescriptorBytes& bytes);

// UTF-8, CR LF line ends: indented blocks, one field a line (name, value,
// meaning), the set bits of a bitmap indented below it.
std::string decodedDescriptorsText(const std::vector<DecodedDescriptor>& decoded);

// ASCII JSON (anything else escaped \uXXXX): an array of
// {"type", "fields": [{"name", "value", "meaning"?, "text"?}], "descriptors", "note"?}.
std::string decodedDescriptorsJson(const std::vector<DecodedDescriptor>& decoded);
