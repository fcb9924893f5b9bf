#include "descriptors/decoding/StandardDescriptors.h"

#include <array>

#include "descriptors/decoding/FieldMeanings.h"
#include "lookup/UsbIdSections.h"

namespace {

void explainVendor(DecodedField& field, const FieldContext&) {
    field.meaning = usbIdVendorName(static_cast<std::uint16_t>(field.number));
}

void explainProduct(DecodedField& field, const FieldContext& context) {
    const auto vendor = static_cast<std::uint16_t>(earlierValue(context.descriptor, "idVendor"));
    field.meaning = usbIdProductName(vendor, static_cast<std::uint16_t>(field.number));
}

// USB 3.2 9.6.1: an Enhanced SuperSpeed device gives the exponent.
void explainMaxPacketSize0(DecodedField& field, const FieldContext& context) {
    if (earlierValue(context.descriptor, "bcdUSB") >= 0x0300 && field.number < 16)
        field.meaning = std::to_string(1u << field.number) + " bytes (2^" + std::to_string(field.number) + ")";
}

void explainConfigurationAttributes(DecodedField& field, const FieldContext&) {
    addBit(field, (field.number & 0x40) != 0 ? "Self-powered" : "Bus-powered");
    if ((field.number & 0x20) != 0) addBit(field, "Remote wakeup");
    if ((field.number & 0x80) == 0) addBit(field, "bit 7 clear (reserved, set to one)");
    listOtherBits(field, 0xE0);
}

// Units of 2 mA, of 8 mA when operating at SuperSpeed.
void explainMaxPower(DecodedField& field, const FieldContext& context) {
    const std::uint64_t unit = context.state.speed == BusSpeed::super ? 8 : 2;
    field.meaning = std::to_string(unit * field.number) + " mA";
}

constexpr NamedValue transferTypes[] = {{0, "Control"}, {1, "Isochronous"}, {2, "Bulk"}, {3, "Interrupt"}};
constexpr NamedValue synchronizationTypes[] = {
    {0, "No synchronization"}, {1, "Asynchronous"}, {2, "Adaptive"}, {3, "Synchronous"}};
constexpr NamedValue isochronousUsages[] = {
    {0, "Data endpoint"}, {1, "Feedback endpoint"}, {2, "Implicit feedback data endpoint"}, {3, "Reserved usage"}};
constexpr NamedValue interruptUsages[] = {
    {0, "Periodic"}, {1, "Notification"}, {2, "Reserved usage"}, {3, "Reserved usage"}};

void explainEndpointAttributes(DecodedField& field, const FieldContext& context) {
    const std::uint64_t type = field.number & 3;
    addBit(field, std::string(nameOf(transferTypes, type)));
    std::uint64_t covered = 3;
    if (type == 1) {
        addBit(field, std::string(nameOf(synchronizationTypes, (field.number >> 2) & 3)));
        addBit(field, std::string(nameOf(isochronousUsages, (field.number >> 4) & 3)));
        covered = 0x3F;
    } else if (type == 3 && context.state.speed == BusSpeed::super) {
        addBit(field, std::string(nameOf(interruptUsages, (field.number >> 4) & 3)));
        covered = 0x33;
    }
    listOtherBits(field, covered);
}

// Bits 10..0 the size; at high speed bits 12..11 the transactions a
// microframe beyond the first.
void explainMaxPacketSize(DecodedField& field, const FieldContext&) {
    const std::uint64_t size = field.number & 0x7FF;
    const std::uint64_t extra = (field.number >> 11) & 3;
    field.meaning = std::to_string(size) + " bytes";
    if (extra == 3)
        field.meaning += ", additional transactions 3 (reserved)";
    else if (extra != 0)
        field.meaning = std::to_string(extra + 1) + " x " + field.meaning;
    if ((field.number & 0xE000) != 0) field.meaning += ", reserved bits set";
}

std::string timeText(std::uint64_t microseconds) {
    if (microseconds % 1000 == 0) return std::to_string(microseconds / 1000) + " ms";
    return std::to_string(microseconds) + " us";
}

// 2^(bInterval - 1) frames or microframes, bInterval 1 to 16.
std::string exponentInterval(std::uint64_t interval, std::uint64_t unitMicroseconds) {
    if (interval < 1 || interval > 16) return "out of range (1 to 16)";
    return timeText((std::uint64_t{1} << (interval - 1)) * unitMicroseconds);
}

void explainInterval(DecodedField& field, const FieldContext& context) {
    const std::uint64_t type = earlierValue(context.descriptor, "bmAttributes") & 3;
    const BusSpeed speed = context.state.speed;
    const bool microframes = speed == BusSpeed::high || speed == BusSpeed::super;
    const bool frames = speed == BusSpeed::low || speed == BusSpeed::full;
    if (type == 1 && (frames || microframes)) {
        field.meaning = exponentInterval(field.number, microframes ? 125 : 1000);
    } else if (type == 3 && microframes) {
        field.meaning = exponentInterval(field.number, 125);
    } else if (type == 3 && frames) {
        field.meaning = field.number == 0 ? "out of range (1 to 255)" : timeText(field.number * 1000);
    } else if ((type == 0 || type == 2) && speed == BusSpeed::high && field.number != 0) {
        field.meaning = "at most 1 NAK each " + std::to_string(field.number) + " microframes";
    }
}

void explainDeviceStatus(DecodedField& field, const FieldContext&) {
    addBit(field, (field.number & 1) != 0 ? "Self-powered" : "Bus-powered");
    static constexpr BitName statusBits[] = {
        {0x02, "Remote wakeup enabled"}, {0x04, "U1 enabled"}, {0x08, "U2 enabled"}, {0x10, "LTM enabled"}};
    for (const BitName& bit : statusBits) {
        if ((field.number & bit.mask) != 0) addBit(field, std::string(bit.name));
    }
    listOtherBits(field, 0x1F);
}

constexpr BitName otgAttributesBits[] = {
    {0x01, "SRP support"}, {0x02, "HNP support"}, {0x04, "ADP support"}, {0x08, "RSP support"}};

void explainBurst(DecodedField& field, const FieldContext&) {
    field.meaning = std::to_string(field.number + 1) + (field.number == 0 ? " packet a burst" : " packets a burst");
}

// Bulk: 2^MaxStreams streams; isochronous: Mult + 1 bursts an interval and
// whether a SuperSpeedPlus companion follows.
void explainCompanionAttributes(DecodedField& field, const FieldContext& context) {
    const unsigned type = context.state.endpointAttributes & 3u;
    if (type == 2) {
        const std::uint64_t streams = field.number & 0x1F;
        addBit(field, streams == 0 ? "No streams"
                                   : "MaxStreams " + std::to_string(streams) + " (" +
                                         std::to_string(std::uint64_t{1} << streams) + " streams)");
        listOtherBits(field, 0x1F);
    } else if (type == 1) {
        addBit(field, "Mult " + std::to_string(field.number & 3) + " (" + std::to_string((field.number & 3) + 1) +
                          " bursts an interval)");
        if ((field.number & 0x80) != 0) addBit(field, "SuperSpeedPlus isochronous companion follows");
        listOtherBits(field, 0x83);
    } else {
        listOtherBits(field, 0);
    }
}

constexpr FieldSpec deviceFields[] = {
    lengthRow,
    typeRow,
    bcd("bcdUSB"),
    hex("bDeviceClass", 1, explainInterfaceClass),
    hex("bDeviceSubClass", 1, explainInterfaceSubClass),
    hex("bDeviceProtocol", 1, explainInterfaceProtocol),
    dec("bMaxPacketSize0", 1, explainMaxPacketSize0),
    hex("idVendor", 2, explainVendor),
    hex("idProduct", 2, explainProduct),
    bcd("bcdDevice"),
    stringIndex("iManufacturer"),
    stringIndex("iProduct"),
    stringIndex("iSerialNumber"),
    dec("bNumConfigurations"),
};

constexpr FieldSpec configurationFields[] = {
    lengthRow,
    typeRow,
    hex("wTotalLength", 2, explainBytes),
    dec("bNumInterfaces"),
    dec("bConfigurationValue"),
    stringIndex("iConfiguration"),
    hex("bmAttributes", 1, explainConfigurationAttributes),
    dec("bMaxPower", 1, explainMaxPower),
};

constexpr FieldSpec interfaceFields[] = {
    lengthRow,
    typeRow,
    dec("bInterfaceNumber"),
    dec("bAlternateSetting"),
    dec("bNumEndpoints"),
    hex("bInterfaceClass", 1, explainInterfaceClass),
    hex("bInterfaceSubClass", 1, explainInterfaceSubClass),
    hex("bInterfaceProtocol", 1, explainInterfaceProtocol),
    stringIndex("iInterface"),
};

constexpr FieldSpec interfaceAssociationFields[] = {
    lengthRow,
    typeRow,
    dec("bFirstInterface"),
    dec("bInterfaceCount"),
    hex("bFunctionClass", 1, explainInterfaceClass),
    hex("bFunctionSubClass", 1, explainInterfaceSubClass),
    hex("bFunctionProtocol", 1, explainInterfaceProtocol),
    stringIndex("iFunction"),
};

// Audio 1.0 endpoints are two bytes longer (bRefresh, bSynchAddress).
constexpr FieldSpec endpointFields[] = {
    lengthRow,
    typeRow,
    hex("bEndpointAddress", 1, explainEndpointAddress),
    hex("bmAttributes", 1, explainEndpointAttributes),
    hex("wMaxPacketSize", 2, explainMaxPacketSize),
    dec("bInterval", 1, explainInterval),
    optionalFrom(dec("bRefresh")),
    hex("bSynchAddress", 1, explainEndpointAddress),
};

constexpr FieldSpec superSpeedCompanionFields[] = {
    lengthRow,
    typeRow,
    dec("bMaxBurst", 1, explainBurst),
    hex("bmAttributes", 1, explainCompanionAttributes),
    dec("wBytesPerInterval", 2, explainBytes),
};

constexpr FieldSpec superSpeedPlusCompanionFields[] = {
    lengthRow,
    typeRow,
    hex("wReserved", 2),
    dec("dwBytesPerInterval", 4, explainBytes),
};

constexpr FieldSpec deviceQualifierFields[] = {
    lengthRow,
    typeRow,
    bcd("bcdUSB"),
    hex("bDeviceClass", 1, explainInterfaceClass),
    hex("bDeviceSubClass", 1, explainInterfaceSubClass),
    hex("bDeviceProtocol", 1, explainInterfaceProtocol),
    dec("bMaxPacketSize0"),
    dec("bNumConfigurations"),
    hex("bReserved"),
};

// OTG 1.3 has three bytes; OTG 2.0 adds bcdOTG.
constexpr FieldSpec otgFields[] = {
    lengthRow,
    typeRow,
    hex("bmAttributes", 1, bitsOf<otgAttributesBits>),
    optionalFrom(bcd("bcdOTG")),
};

constexpr FieldSpec debugFields[] = {
    lengthRow,
    typeRow,
    hex("bDebugInEndpoint", 1, explainEndpointAddress),
    hex("bDebugOutEndpoint", 1, explainEndpointAddress),
};

constexpr FieldSpec interfacePowerFields[] = {
    lengthRow, typeRow, hex("bmCapabilitiesFlags"),
    dec("bMaxPowerD0"),  // no units given beyond the draft that defined it
};

constexpr FieldSpec deviceStatusFields[] = {hex("wStatus", 2, explainDeviceStatus)};

struct StandardKind {
    std::uint8_t descriptorType;
    std::string_view type;
    std::span<const FieldSpec> fields;
};

constexpr StandardKind standardKinds[] = {
    {deviceType, "Device", deviceFields},
    {configurationType, "Configuration", configurationFields},
    {interfaceType, "Interface", interfaceFields},
    {endpointType, "Endpoint", endpointFields},
    {deviceQualifierType, "Device Qualifier", deviceQualifierFields},
    {otherSpeedConfigurationType, "Other Speed Configuration", configurationFields},
    {interfacePowerType, "Interface Power", interfacePowerFields},
    {otgType, "OTG", otgFields},
    {debugType, "Debug", debugFields},
    {interfaceAssociationType, "Interface Association", interfaceAssociationFields},
    {superSpeedEndpointCompanionType, "SuperSpeed Endpoint Companion", superSpeedCompanionFields},
    {superSpeedPlusIsochronousCompanionType, "SuperSpeedPlus Isochronous Endpoint Companion",
     superSpeedPlusCompanionFields},
};

}  // namespace

bool decodeStandardDescriptor(std::uint8_t descriptorType, std::string_view bytes, const DecodeState& state,
                              DecodedDescriptor* decoded) {
    for (const StandardKind& kind : standardKinds) {
        if (kind.descriptorType != descriptorType) continue;
        *decoded = decodedFromTable(kind.type, kind.fields, bytes, state);
        return true;
    }
    return false;
}

DecodedDescriptor decodeDeviceStatus(std::string_view bytes, const DecodeState& state) {
    DecodedDescriptor decoded;
    decoded.type = "Device Status";
    decodeBlockFields(deviceStatusFields, bytes, state, decoded);
    return decoded;
}

BusSpeed busSpeedOf(std::string_view speedText, std::string_view deviceDescriptor) {
    static constexpr std::array<std::pair<std::string_view, BusSpeed>, 3> slower{
        {{"1.5", BusSpeed::low}, {"12", BusSpeed::full}, {"480", BusSpeed::high}}};
    for (const auto& [text, speed] : slower) {
        if (speedText == text) return speed;
    }
    if (!speedText.empty()) return BusSpeed::super;  // 5000, 10000, 20000: every faster one counts alike
    if (deviceDescriptor.size() < 8) return BusSpeed::unknown;
    const unsigned bcdUsb = static_cast<unsigned char>(deviceDescriptor[2]) |
                            static_cast<unsigned>(static_cast<unsigned char>(deviceDescriptor[3])) << 8;
    // Only a device operating at SuperSpeed reports 3.0 or later with an exponent of 9.
    if (bcdUsb >= 0x0300 && deviceDescriptor[7] == 9) return BusSpeed::super;
    if (bcdUsb < 0x0200) return BusSpeed::full;  // low and full speed count frames alike
    return BusSpeed::unknown;
}

BusSpeed otherSpeedOf(BusSpeed speed) {
    if (speed == BusSpeed::high) return BusSpeed::full;
    if (speed == BusSpeed::full) return BusSpeed::high;
    return BusSpeed::unknown;
}
