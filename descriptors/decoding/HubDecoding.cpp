#include "descriptors/decoding/HubDecoding.h"

#include <cstdio>
#include <string>

#include "descriptors/decoding/FieldMeanings.h"

namespace {

void explainCharacteristics(DecodedField& field, bool superSpeed) {
    static constexpr std::string_view powerModes[] = {"Ganged power switching", "Per-port power switching",
                                                      "No power switching (USB 1.0)", "No power switching (USB 1.0)"};
    static constexpr std::string_view protections[] = {"Global overcurrent protection",
                                                       "Per-port overcurrent protection", "No overcurrent protection",
                                                       "No overcurrent protection"};
    addBit(field, std::string(powerModes[field.number & 3]));
    if ((field.number & 0x04) != 0) addBit(field, "Compound device");
    addBit(field, std::string(protections[(field.number >> 3) & 3]));
    if (superSpeed) {
        listOtherBits(field, 0x1F);
        return;
    }
    addBit(field, "TT think time " + std::to_string(8 * (((field.number >> 5) & 3) + 1)) + " FS bit times");
    if ((field.number & 0x80) != 0) addBit(field, "Port indicators");
    listOtherBits(field, 0xFF);
}

void explainUsb2Characteristics(DecodedField& field, const FieldContext&) { explainCharacteristics(field, false); }
void explainSuperSpeedCharacteristics(DecodedField& field, const FieldContext&) { explainCharacteristics(field, true); }

void explainPowerOnDelay(DecodedField& field, const FieldContext&) {
    field.meaning = std::to_string(2 * field.number) + " ms";
}
void explainMilliamperes(DecodedField& field, const FieldContext&) {
    field.meaning = std::to_string(field.number) + " mA";
}
void explainCurrentUnits(DecodedField& field, const FieldContext&) {
    field.meaning = std::to_string(4 * field.number) + " mA";
}

// Tenths of a microsecond; 0 is much less than one tenth.
void explainDecodeLatency(DecodedField& field, const FieldContext&) {
    field.meaning = field.number == 0
                        ? "much less than 0.1 us"
                        : std::to_string(field.number / 10) + "." + std::to_string(field.number % 10) + " us";
}
void explainNanoseconds(DecodedField& field, const FieldContext&) {
    field.meaning = std::to_string(field.number) + " ns";
}

// A bitmap's bytes, whether it fit a number or was kept as hex text.
std::vector<unsigned> bitmapBytes(const DecodedField& field) {
    std::vector<unsigned> bytes;
    if (field.isNumber) {
        for (std::size_t i = 0; i < 8; ++i) bytes.push_back(static_cast<unsigned>((field.number >> (8 * i)) & 0xFF));
        return bytes;
    }
    for (std::size_t at = 0; at + 1 < field.text.size(); at += 3)
        bytes.push_back(static_cast<unsigned>(std::stoul(field.text.substr(at, 2), nullptr, 16)));
    return bytes;
}

// Bit 0 is reserved, bit N is port N.
void explainPortBitmap(DecodedField& field, const FieldContext& context) {
    const std::uint64_t ports = earlierValue(context.descriptor, "bNbrPorts");
    const std::vector<unsigned> bytes = bitmapBytes(field);
    for (std::uint64_t port = 1; port <= ports && port / 8 < bytes.size(); ++port) {
        if (((bytes[port / 8] >> (port % 8)) & 1u) != 0) addBit(field, "Port " + std::to_string(port) + " removable");
    }
}

// USB 2.0: one bit per port and one reserved, rounded up to whole bytes.
std::size_t portBitmapBytes(const DecodedDescriptor& soFar) {
    return static_cast<std::size_t>(earlierValue(soFar, "bNbrPorts") / 8 + 1);
}

constexpr FieldSpec usb2HubFields[] = {
    lengthRow,
    typeRow,
    dec("bNbrPorts"),
    hex("wHubCharacteristics", 2, explainUsb2Characteristics),
    dec("bPwrOn2PwrGood", 1, explainPowerOnDelay),
    dec("bHubContrCurrent", 1, explainMilliamperes),
    sizedBy(hex("DeviceRemovable", 1, explainPortBitmap), portBitmapBytes),
    sizedBy(hex("PortPwrCtrlMask", 1), portBitmapBytes),
};

constexpr FieldSpec superSpeedHubFields[] = {
    lengthRow,
    typeRow,
    dec("bNbrPorts"),
    hex("wHubCharacteristics", 2, explainSuperSpeedCharacteristics),
    dec("bPwrOn2PwrGood", 1, explainPowerOnDelay),
    dec("bHubContrCurrent", 1, explainCurrentUnits),
    dec("bHubHdrDecLat", 1, explainDecodeLatency),
    dec("wHubDelay", 2, explainNanoseconds),
    hex("DeviceRemovable", 2, explainPortBitmap),
};

constexpr BitName usb2StatusBits[] = {
    {0x0001, "Connection"},
    {0x0002, "Enabled"},
    {0x0004, "Suspended"},
    {0x0008, "Over-current"},
    {0x0010, "Reset"},
    {0x0020, "L1"},
    {0x0100, "Power"},
    {0x0200, "Low-speed device"},
    {0x0400, "High-speed device"},
    {0x0800, "Test mode"},
    {0x1000, "Indicator control"},
};
constexpr BitName usb2ChangeBits[] = {
    {0x0001, "Connection changed"},   {0x0002, "Enable changed"}, {0x0004, "Suspend changed"},
    {0x0008, "Over-current changed"}, {0x0010, "Reset done"},     {0x0020, "L1 changed"},
};
constexpr BitName superSpeedStatusBits[] = {
    {0x0001, "Connection"}, {0x0002, "Enabled"}, {0x0008, "Over-current"}, {0x0010, "Reset"}, {0x0200, "Power"},
};
constexpr BitName superSpeedChangeBits[] = {
    {0x0001, "Connection changed"}, {0x0008, "Over-current changed"}, {0x0010, "Reset done"},
    {0x0020, "Warm reset done"},    {0x0040, "Link state changed"},   {0x0080, "Config error"},
};
constexpr NamedValue linkStates[] = {
    {0x0, "U0"},
    {0x1, "U1"},
    {0x2, "U2"},
    {0x3, "U3"},
    {0x4, "SS.Disabled"},
    {0x5, "Rx.Detect"},
    {0x6, "SS.Inactive"},
    {0x7, "Polling"},
    {0x8, "Recovery"},
    {0x9, "Hot Reset"},
    {0xA, "Compliance Mode"},
    {0xB, "Loopback"},
    {0xF, "Resume"},
};

void addBitsOf(DecodedField& field, std::uint64_t value, std::span<const BitName> names) {
    DecodedField bits;
    bits.number = value;
    listBits(bits, names);
    for (std::string& bit : bits.bits) addBit(field, std::move(bit));
}

void explainPort(DecodedField& field, bool superSpeed) {
    const std::uint64_t status = field.number & 0xFFFF;
    const std::uint64_t change = field.number >> 16;
    if (!superSpeed) {
        addBitsOf(field, status, usb2StatusBits);
        addBitsOf(field, change, usb2ChangeBits);
        return;
    }
    // The link state (bits 8..5) and the speed (bits 12..10) are numbers of their own.
    addBitsOf(field, status & ~std::uint64_t{0x1DE0}, superSpeedStatusBits);
    const std::uint64_t link = (status >> 5) & 0xF;
    const std::string_view state = nameOf(linkStates, link);
    addBit(field, "Link state " + (state.empty() ? std::to_string(link) : std::string(state)));
    const std::uint64_t speed = (status >> 10) & 7;
    addBit(field, speed == 0 ? "5 Gb/s" : "Speed " + std::to_string(speed));
    addBitsOf(field, change, superSpeedChangeBits);
}

}  // namespace

DecodedDescriptor decodeHubDescriptor(std::string_view bytes, bool superSpeed, const DecodeState& state) {
    return superSpeed ? decodedFromTable("SuperSpeed Hub", superSpeedHubFields, bytes, state)
                      : decodedFromTable("Hub", usb2HubFields, bytes, state);
}

DecodedDescriptor decodeHubPortStatus(const std::vector<std::uint32_t>& ports, bool superSpeed) {
    DecodedDescriptor decoded;
    decoded.type = "Hub Port Status";
    for (std::size_t i = 0; i < ports.size(); ++i) {
        DecodedField field;
        field.name = "Port " + std::to_string(i + 1);
        field.isNumber = true;
        field.number = ports[i];
        char shown[32];
        std::snprintf(shown, sizeof shown, "0x%04x.%04x", static_cast<unsigned>(ports[i] >> 16),
                      static_cast<unsigned>(ports[i] & 0xFFFF));
        field.shown = shown;
        explainPort(field, superSpeed);
        decoded.fields.push_back(std::move(field));
    }
    return decoded;
}
