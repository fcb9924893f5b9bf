// The class-specific descriptors of smart card readers (CCID 1.1), firmware
// upgrade (DFU 1.1), IPP-over-USB printers and UAS mass storage.
#include <string>

#include "descriptors/decoding/ClassDescriptors.h"
#include "descriptors/decoding/FieldMeanings.h"

namespace {

constexpr BitName voltagesBits[] = {{0x01, "5.0 V"}, {0x02, "3.0 V"}, {0x04, "1.8 V"}};
constexpr BitName protocolsBits[] = {{0x01, "T=0"}, {0x02, "T=1"}};
void explainKilohertz(DecodedField& field, const FieldContext&) {
    field.meaning = std::to_string(field.number) + " kHz";
}
void explainBitsPerSecond(DecodedField& field, const FieldContext&) {
    field.meaning = std::to_string(field.number) + " bps";
}
constexpr BitName synchProtocolsBits[] = {{0x01, "2-wire protocol"}, {0x02, "3-wire protocol"}, {0x04, "I2C protocol"}};
constexpr BitName mechanicalBits[] = {{0x01, "Card accept mechanism"},
                                      {0x02, "Card ejection mechanism"},
                                      {0x04, "Card capture mechanism"},
                                      {0x08, "Card lock/unlock mechanism"}};

// CCID 1.1 5.1: dwFeatures, the exchange level in bits 16..18.
constexpr BitName featuresBits[] = {
    {0x00000002, "Automatic parameter configuration based on ATR"},
    {0x00000004, "Automatic activation of ICC on inserting"},
    {0x00000008, "Automatic ICC voltage selection"},
    {0x00000010, "Automatic ICC clock frequency change"},
    {0x00000020, "Automatic baud rate change"},
    {0x00000040, "Automatic parameters negotiation"},
    {0x00000080, "Automatic PPS"},
    {0x00000100, "CCID can set ICC in clock stop mode"},
    {0x00000200, "NAD value other than 00 accepted (T=1)"},
    {0x00000400, "Automatic IFSD exchange as first exchange (T=1)"},
    {0x00010000, "TPDU level exchange"},
    {0x00020000, "Short APDU level exchange"},
    {0x00040000, "Short and extended APDU level exchange"},
    {0x00100000, "USB wake up signaling on card insertion and removal"},
};
constexpr BitName pinSupportBits[] = {{0x01, "PIN verification"}, {0x02, "PIN modification"}};
void explainLcdLayout(DecodedField& field, const FieldContext&) {
    if (field.number != 0)
        field.meaning =
            std::to_string(field.number >> 8) + " lines of " + std::to_string(field.number & 0xFF) + " characters";
}

constexpr FieldSpec ccidFields[] = {
    lengthRow,
    typeRow,
    bcd("bcdCCID"),
    dec("bMaxSlotIndex"),
    hex("bVoltageSupport", 1, bitsOf<voltagesBits>),
    hex("dwProtocols", 4, bitsOf<protocolsBits>),
    dec("dwDefaultClock", 4, explainKilohertz),
    dec("dwMaximumClock", 4, explainKilohertz),
    dec("bNumClockSupported"),
    dec("dwDataRate", 4, explainBitsPerSecond),
    dec("dwMaxDataRate", 4, explainBitsPerSecond),
    dec("bNumDataRatesSupported"),
    dec("dwMaxIFSD", 4),
    hex("dwSynchProtocols", 4, bitsOf<synchProtocolsBits>),
    hex("dwMechanical", 4, bitsOf<mechanicalBits>),
    hex("dwFeatures", 4, bitsOf<featuresBits>),
    dec("dwMaxCCIDMessageLength", 4, explainBytes),
    hex("bClassGetResponse"),
    hex("bClassEnvelope"),
    hex("wLcdLayout", 2, explainLcdLayout),
    hex("bPINSupport", 1, bitsOf<pinSupportBits>),
    dec("bMaxCCIDBusySlots"),
};

constexpr BitName dfuAttributesBits[] = {
    {0x01, "bitCanDnload"}, {0x02, "bitCanUpload"}, {0x04, "bitManifestationTolerant"}, {0x08, "bitWillDetach"}};

// DFU 1.0 ends after wTransferSize; 1.1 adds bcdDFUVersion.
constexpr FieldSpec dfuFields[] = {
    lengthRow,
    typeRow,
    hex("bmAttributes", 1, bitsOf<dfuAttributesBits>),
    dec("wDetachTimeOut", 2, explainMilliseconds),
    dec("wTransferSize", 2, explainBytes),
    optionalFrom(bcd("bcdDFUVersion")),
};

// IPP over USB 1.0 4.3: the device info descriptor and its basic capabilities.
void explainIppCapabilities(DecodedField& field, const FieldContext&) {
    static constexpr BitName bits[] = {
        {0x01, "Print"}, {0x02, "Scan"}, {0x04, "Fax"}, {0x08, "Other"}, {0x10, "Any HTTP/1.1 over USB"}};
    static constexpr std::string_view authentication[] = {"No authentication", "Username and password",
                                                          "Reserved authentication", "Negotiate authentication"};
    for (const BitName& bit : bits) {
        if ((field.number & bit.mask) != 0) addBit(field, std::string(bit.name));
    }
    addBit(field, std::string(authentication[(field.number >> 5) & 3]));
    listOtherBits(field, 0x7F);
}

constexpr FieldSpec ippFields[] = {
    lengthRow,
    typeRow,
    dec("bcdReleaseNumber"),
    dec("bcdNumDescriptors"),
    hex("bCapabilitiesType"),
    dec("bCapabilitiesLength"),
    hex("bmCapabilities", 2, explainIppCapabilities),
    stringIndex("iIPPVersionsSupported"),
    stringIndex("iIPPPrinterUUID"),
};

// UAS 1.0 5.3.3.
constexpr NamedValue pipeIdNames[] = {
    {1, "Command pipe"}, {2, "Status pipe"}, {3, "Data-in pipe"}, {4, "Data-out pipe"}};
constexpr FieldSpec pipeUsageFields[] = {lengthRow, typeRow, dec("bPipeID", 1, namedBy<pipeIdNames>), hex("Reserved")};

constexpr ClassDescriptorKind ccidKinds[] = {{classDeviceType, anySubtype, "CCID", ccidFields}};
constexpr ClassDescriptorKind dfuKinds[] = {{classDeviceType, anySubtype, "DFU Functional", dfuFields}};
constexpr ClassDescriptorKind ippKinds[] = {{classDeviceType, anySubtype, "IPP Printer", ippFields}};
constexpr ClassDescriptorKind uasKinds[] = {{classInterfaceType, anySubtype, "UAS Pipe Usage", pipeUsageFields}};

}  // namespace

std::span<const ClassDescriptorKind> otherClassKinds(const DecodeState& state) {
    if (state.interfaceClass == 0x0B) return ccidKinds;
    if (state.interfaceClass == 0xFE && state.interfaceSubClass == 0x01) return dfuKinds;
    if (state.interfaceClass == 0x07 && state.interfaceProtocol == 0x04) return ippKinds;
    if (state.interfaceClass == 0x08 && state.interfaceProtocol == 0x62) return uasKinds;
    return {};
}
