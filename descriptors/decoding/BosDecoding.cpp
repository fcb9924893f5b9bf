#include "descriptors/decoding/BosDecoding.h"

#include <string>

#include "descriptors/decoding/ClassDescriptors.h"
#include "descriptors/decoding/FieldMeanings.h"
#include "descriptors/decoding/StandardDescriptors.h"

using namespace std::literals;

namespace {

constexpr FieldSpec capabilityHeader[] = {lengthRow, typeRow, hex("bDevCapabilityType")};

// USB 2.0 LPM addendum: BESL values in microseconds.
constexpr unsigned beslMicroseconds[16] = {125,  150,  200,  300,  400,  500,  1000, 2000,
                                           3000, 4000, 5000, 6000, 7000, 8000, 9000, 10000};

void explainUsb2Extension(DecodedField& field, const FieldContext&) {
    if ((field.number & 0x02) != 0) addBit(field, "LPM");
    if ((field.number & 0x04) != 0) addBit(field, "BESL and alternate HIRD");
    const auto baseline = static_cast<unsigned>((field.number >> 8) & 0xF);
    const auto deep = static_cast<unsigned>((field.number >> 12) & 0xF);
    if ((field.number & 0x08) != 0)
        addBit(field, "Baseline BESL " + std::to_string(baseline) + " (" + std::to_string(beslMicroseconds[baseline]) +
                          " us)");
    if ((field.number & 0x10) != 0)
        addBit(field, "Deep BESL " + std::to_string(deep) + " (" + std::to_string(beslMicroseconds[deep]) + " us)");
    listOtherBits(field, 0xFF1E);
}

constexpr BitName superSpeedAttributesBits[] = {{0x02, "LTM capable"}};

constexpr BitName speedBits[] = {{0x01, "Low speed (1.5 Mb/s)"},
                                 {0x02, "Full speed (12 Mb/s)"},
                                 {0x04, "High speed (480 Mb/s)"},
                                 {0x08, "SuperSpeed (5 Gb/s)"}};

constexpr NamedValue lowestSpeeds[] = {{0, "Low speed"}, {1, "Full speed"}, {2, "High speed"}, {3, "SuperSpeed"}};
void explainFunctionalitySupport(DecodedField& field, const FieldContext&) {
    const std::string_view speed = nameOf(lowestSpeeds, field.number);
    if (!speed.empty()) field.meaning = "fully functional from " + std::string(speed) + " on";
}

void explainSuperSpeedPlusAttributes(DecodedField& field, const FieldContext&) {
    addBit(field, "Sublink speed attributes " + std::to_string((field.number & 0x1F) + 1));
    addBit(field, "Sublink speed IDs " + std::to_string(((field.number >> 5) & 0xF) + 1));
    listOtherBits(field, 0x1FF);
}

void explainSuperSpeedPlusFunctionality(DecodedField& field, const FieldContext&) {
    addBit(field, "Minimum functional speed ID " + std::to_string(field.number & 0xF));
    addBit(field, "Minimum RX lanes " + std::to_string((field.number >> 8) & 0xF));
    addBit(field, "Minimum TX lanes " + std::to_string((field.number >> 12) & 0xF));
    listOtherBits(field, 0xFF0F);
}

constexpr std::string_view exponentUnits[] = {"b/s", "Kb/s", "Mb/s", "Gb/s"};

// Sublink speed ID, lane speed exponent, type, link protocol, mantissa.
void explainSublinkSpeed(DecodedField& field, const FieldContext&) {
    const std::uint64_t value = field.number;
    addBit(field, "Speed ID " + std::to_string(value & 0xF));
    addBit(field, std::to_string(value >> 16) + " " + std::string(exponentUnits[(value >> 4) & 3]));
    addBit(field,
           std::string((value & 0x40) != 0 ? "Asymmetric" : "Symmetric") + ((value & 0x80) != 0 ? " TX" : " RX"));
    addBit(field, ((value >> 14) & 3) == 1   ? "SuperSpeedPlus"
                  : ((value >> 14) & 3) == 0 ? "SuperSpeed"
                                             : "Reserved protocol");
    listOtherBits(field, 0xFFFFC0FF);
}

constexpr FieldSpec usb2ExtensionFields[] = {lengthRow, typeRow, hex("bDevCapabilityType"),
                                             hex("bmAttributes", 4, explainUsb2Extension)};

constexpr FieldSpec superSpeedFields[] = {
    lengthRow,
    typeRow,
    hex("bDevCapabilityType"),
    hex("bmAttributes", 1, bitsOf<superSpeedAttributesBits>),
    hex("wSpeedsSupported", 2, bitsOf<speedBits>),
    dec("bFunctionalitySupport", 1, explainFunctionalitySupport),
    dec("bU1DevExitLat", 1, explainMicroseconds),
    dec("wU2DevExitLat", 2, explainMicroseconds),
};

constexpr FieldSpec containerIdFields[] = {lengthRow, typeRow, hex("bDevCapabilityType"), hex("bReserved"),
                                           uuid("ContainerID")};

constexpr FieldSpec platformFields[] = {lengthRow,
                                        typeRow,
                                        hex("bDevCapabilityType"),
                                        hex("bReserved"),
                                        uuid("PlatformCapabilityUUID"),
                                        byteList("CapabilityData", 0)};

// The WebUSB platform capability's data (WebUSB 1.0, 4.1).
constexpr FieldSpec webUsbFields[] = {
    lengthRow,
    typeRow,
    hex("bDevCapabilityType"),
    hex("bReserved"),
    uuid("PlatformCapabilityUUID"),
    bcd("bcdVersion"),
    hex("bVendorCode"),
    stringIndex("iLandingPage"),
};

constexpr NamedValue windowsVersionNames[] = {{0x06030000, "Windows 8.1"}, {0x0A000000, "Windows 10"}};

// Microsoft OS 2.0: one descriptor set information block of 8 bytes per set.
constexpr FieldSpec microsoftOs20Fields[] = {
    lengthRow,
    typeRow,
    hex("bDevCapabilityType"),
    hex("bReserved"),
    uuid("PlatformCapabilityUUID"),
    toEnd(hex("dwWindowsVersion", 4, namedBy<windowsVersionNames>), 0, 4),
    dec("wMSOSDescriptorSetTotalLength", 2, explainBytes),
    hex("bMS_VendorCode"),
    hex("bAltEnumCode"),
};

constexpr FieldSpec superSpeedPlusFields[] = {
    lengthRow,
    typeRow,
    hex("bDevCapabilityType"),
    hex("bReserved"),
    hex("bmAttributes", 4, explainSuperSpeedPlusAttributes),
    hex("wFunctionalitySupport", 2, explainSuperSpeedPlusFunctionality),
    hex("wReserved", 2),
    toEnd(hex("bmSublinkSpeedAttr", 4, explainSublinkSpeed), 0, 1, 0),
};

constexpr FieldSpec precisionTimeFields[] = {lengthRow, typeRow, hex("bDevCapabilityType")};

void explainVconnPower(DecodedField& field, const FieldContext&) {
    static constexpr std::string_view watts[] = {"1 W", "1.5 W", "2 W", "3 W", "4 W", "5 W", "6 W", "reserved"};
    if ((field.number & 0x8000) != 0)
        addBit(field, "VCONN power not required");
    else
        addBit(field, std::string(watts[field.number & 7]));
    listOtherBits(field, 0x8007);
}

// Two bits per alternate mode, mode 0 in the lowest bits of the first byte.
void explainConfigured(DecodedField& field, const FieldContext& context) {
    static constexpr std::string_view states[] = {"unspecified error", "not attempted or exited", "not successful",
                                                  "configured"};
    const std::uint64_t modes =
        std::min<std::uint64_t>(earlierValue(context.descriptor, "bNumberOfAlternateModes"), 128);
    for (std::uint64_t mode = 0; mode < modes && 3 * (mode / 4) + 1 < field.text.size(); ++mode) {
        const std::string pair = field.text.substr(3 * (mode / 4), 2);
        const auto byte = static_cast<unsigned>(std::stoul(pair, nullptr, 16));
        addBit(field, "Mode " + std::to_string(mode) + " " + std::string(states[(byte >> (2 * (mode % 4))) & 3]));
    }
}

constexpr BitName additionalFailureBits[] = {{0x01, "USB PD negotiation failed for lack of power"},
                                             {0x02, "USB PD negotiation not successful"}};

constexpr FieldSpec billboardFields[] = {
    lengthRow,
    typeRow,
    hex("bDevCapabilityType"),
    stringIndex("iAddtionalInfoURL"),
    dec("bNumberOfAlternateModes"),
    dec("bPreferredAlternateMode"),
    hex("VCONNPower", 2, explainVconnPower),
    byteList("bmConfigured", 32, explainConfigured),
    bcd("bcdVersion"),
    hex("bAdditionalFailureInfo", 1, bitsOf<additionalFailureBits>),
    hex("bReserved"),
    countedBy(hex("wSVID", 2), "bNumberOfAlternateModes", 0, 3, 0),
    dec("bAlternateMode"),
    stringIndex("iAlternateModeString"),
};

constexpr FieldSpec billboardAlternateModeFields[] = {lengthRow, typeRow, hex("bDevCapabilityType"), dec("bIndex"),
                                                      hex("dwAlternateModeVdo", 4)};

constexpr FieldSpec configurationSummaryFields[] = {
    lengthRow,
    typeRow,
    hex("bDevCapabilityType"),
    bcd("bcdVersion"),
    hex("bClass", 1, explainInterfaceClass),
    hex("bSubClass", 1, explainInterfaceSubClass),
    hex("bProtocol", 1, explainInterfaceProtocol),
    dec("bConfigurationCount"),
    countedBy(dec("bConfigurationIndex"), "bConfigurationCount", 0, 1, 1),
};

// The two platform UUIDs named in the documents, as the bytes stand in the descriptor.
constexpr std::string_view webUsbUuid = "\x38\xB6\x08\x34\xA9\x09\xA0\x47\x8B\xFD\xA0\x76\x88\x15\xB6\x65"sv;
constexpr std::string_view microsoftOs20Uuid = "\xDF\x60\xDD\xD8\x89\x45\xC7\x4C\x9C\xD2\x65\x9D\x9E\x64\x8A\x9F"sv;

constexpr ClassDescriptorKind capabilityKinds[] = {
    {deviceCapabilityType, 0x02, "USB 2.0 Extension", usb2ExtensionFields},
    {deviceCapabilityType, 0x03, "SuperSpeed USB", superSpeedFields},
    {deviceCapabilityType, 0x04, "Container ID", containerIdFields},
    {deviceCapabilityType, 0x05, "WebUSB Platform", webUsbFields, 4, webUsbUuid},
    {deviceCapabilityType, 0x05, "Microsoft OS 2.0 Platform", microsoftOs20Fields, 4, microsoftOs20Uuid},
    {deviceCapabilityType, 0x05, "Platform", platformFields},
    {deviceCapabilityType, 0x0A, "SuperSpeedPlus USB", superSpeedPlusFields},
    {deviceCapabilityType, 0x0B, "Precision Time Measurement", precisionTimeFields},
    {deviceCapabilityType, 0x0D, "Billboard", billboardFields},
    {deviceCapabilityType, 0x0F, "Billboard Alternate Mode", billboardAlternateModeFields},
    {deviceCapabilityType, 0x10, "Configuration Summary", configurationSummaryFields},
};

constexpr FieldSpec bosFields[] = {lengthRow, typeRow, hex("wTotalLength", 2, explainBytes), dec("bNumDeviceCaps")};

DecodedDescriptor decodeCapability(std::string_view bytes, const DecodeState& state) {
    const ClassDescriptorKind* kind = kindOfBytes(capabilityKinds, bytes);
    if (kind != nullptr) return decodedFromTable(kind->type, kind->fields, bytes, state);
    if (byteAt(bytes, 1) == deviceCapabilityType) {
        DecodedDescriptor unknown = decodedFromTable("Device Capability", capabilityHeader, bytes, state);
        appendNote(unknown, "capability type not decoded: its bytes are shown as surplus");
        return unknown;
    }
    return undecodedDescriptor(undecodedTypeName(byteAt(bytes, 1)), bytes, state);
}

}  // namespace

DecodedDescriptor decodeBos(std::string_view bytes, const DecodeState& state) {
    const std::size_t headerLength = byteAt(bytes, 0);
    DecodedDescriptor bos =
        decodedFromTable("BOS", bosFields, bytes.substr(0, std::max<std::size_t>(headerLength, 2)), state);
    std::size_t at = std::max<std::size_t>(headerLength, 2);
    std::size_t capabilities = 0;
    while (at < bytes.size()) {
        const std::size_t length = byteAt(bytes, at);
        if (length < 2 || bytes.size() - at < 2) {
            appendNote(bos, "the capabilities stop at offset " + std::to_string(at) + " (bLength " +
                                std::to_string(length) + "); the " + std::to_string(bytes.size() - at) +
                                " bytes from there: " + hexBytesText(bytes.substr(at)));
            break;
        }
        bos.children.push_back(decodeCapability(bytes.substr(at, length), state));
        ++capabilities;
        at += std::min(length, bytes.size() - at);
    }
    const std::uint64_t total = earlierValue(bos, "wTotalLength", bytes.size());
    if (total != bytes.size())
        appendNote(bos, "wTotalLength " + std::to_string(total) + ", the block has " + std::to_string(bytes.size()) +
                            " bytes");
    const std::uint64_t count = earlierValue(bos, "bNumDeviceCaps", capabilities);
    if (count != capabilities)
        appendNote(bos, "bNumDeviceCaps " + std::to_string(count) + ", " + std::to_string(capabilities) +
                            " capabilities there");
    return bos;
}
