// The communications class's functional descriptors (CDC 1.2 5.2.3 and its
// subclass documents: PSTN, ECM, NCM, MBIM and the others it lists).
#include <string>

#include "descriptors/decoding/ClassDescriptors.h"
#include "descriptors/decoding/FieldMeanings.h"

namespace {

constexpr BitName callManagementBits[] = {{0x01, "Handles call management itself"},
                                          {0x02, "Call management over the Data Class interface"}};

constexpr BitName abstractControlBits[] = {
    {0x01, "Comm_Feature requests"},
    {0x02, "Line coding, control line state and serial state requests"},
    {0x04, "Send_Break request"},
    {0x08, "Network_Connection notification"},
};

constexpr BitName directLineBits[] = {
    {0x01, "Pulse requests"}, {0x02, "Aux requests"}, {0x04, "Extra pulse setup request"}};

constexpr BitName operationalModesBits[] = {
    {0x01, "Simple mode"}, {0x02, "Standalone mode"}, {0x04, "Computer Centric mode"}};

constexpr BitName lineStateReportingBits[] = {
    {0x01, "Interrupted dialtone"},
    {0x02, "Ringback, busy and fast busy states"},
    {0x04, "Caller ID"},
    {0x08, "Incoming distinctive ringing"},
    {0x10, "Dual tone multi-frequency digits"},
    {0x20, "Line state change notification"},
};

constexpr BitName multiChannelBits[] = {
    {0x01, "Non-volatile memory"}, {0x02, "Clear_Unit_Parameter request"}, {0x04, "Set_Unit_Parameter request"}};

constexpr BitName capiControlBits[] = {{0x01, "Intelligent CAPI"}};

// ECM 5.4: the statistics the function counts, one bit each.
constexpr BitName ethernetStatisticsBits[] = {
    {1u << 0, "XMIT_OK"},
    {1u << 1, "RVC_OK"},
    {1u << 2, "XMIT_ERROR"},
    {1u << 3, "RCV_ERROR"},
    {1u << 4, "RCV_NO_BUFFER"},
    {1u << 5, "DIRECTED_BYTES_XMIT"},
    {1u << 6, "DIRECTED_FRAMES_XMIT"},
    {1u << 7, "MULTICAST_BYTES_XMIT"},
    {1u << 8, "MULTICAST_FRAMES_XMIT"},
    {1u << 9, "BROADCAST_BYTES_XMIT"},
    {1u << 10, "BROADCAST_FRAMES_XMIT"},
    {1u << 11, "DIRECTED_BYTES_RCV"},
    {1u << 12, "DIRECTED_FRAMES_RCV"},
    {1u << 13, "MULTICAST_BYTES_RCV"},
    {1u << 14, "MULTICAST_FRAMES_RCV"},
    {1u << 15, "BROADCAST_BYTES_RCV"},
    {1u << 16, "BROADCAST_FRAMES_RCV"},
    {1u << 17, "RCV_CRC_ERROR"},
    {1u << 18, "TRANSMIT_QUEUE_LENGTH"},
    {1u << 19, "RCV_ERROR_ALIGNMENT"},
    {1u << 20, "XMIT_ONE_COLLISION"},
    {1u << 21, "XMIT_MORE_COLLISIONS"},
    {1u << 22, "XMIT_DEFERRED"},
    {1u << 23, "XMIT_MAX_COLLISIONS"},
    {1u << 24, "RCV_OVERRUN"},
    {1u << 25, "XMIT_UNDERRUN"},
    {1u << 26, "XMIT_HEARTBEAT_FAILURE"},
    {1u << 27, "XMIT_TIMES_CRS_LOST"},
    {1u << 28, "XMIT_LATE_COLLISIONS"},
};

// ECM 5.4: bit 15 says whether the device filters multicast addresses perfectly.
void explainMulticastFilters(DecodedField& field, const FieldContext&) {
    field.meaning = std::to_string(field.number & 0x7FFF) +
                    ((field.number & 0x8000) != 0 ? " filters, imperfect (hashing)" : " filters, perfect");
}

// NCM 1.0 5.2.1.
constexpr BitName ncmCapabilitiesBits[] = {
    {0x01, "SetEthernetPacketFilter"}, {0x02, "Get/SetNetAddress"}, {0x04, "Get/SetEncapsulatedCommand"},
    {0x08, "Get/SetMaxDatagramSize"},  {0x10, "Get/SetCrcMode"},    {0x20, "8-byte GetNtbInputSize"},
};

// MBIM 1.0 6.4.
constexpr BitName mbimCapabilitiesBits[] = {{0x08, "Get/SetMaxDatagramSize"}, {0x20, "8-byte GetNtbInputSize"}};

constexpr NamedValue obexRoleNames[] = {{0, "Client"}, {1, "Server"}};

constexpr FieldSpec headerFields[] = {lengthRow, typeRow, subtypeRow, bcd("bcdCDC")};
constexpr FieldSpec callManagementFields[] = {
    lengthRow, typeRow, subtypeRow, hex("bmCapabilities", 1, bitsOf<callManagementBits>), dec("bDataInterface")};
constexpr FieldSpec abstractControlFields[] = {lengthRow, typeRow, subtypeRow,
                                               hex("bmCapabilities", 1, bitsOf<abstractControlBits>)};
constexpr FieldSpec directLineFields[] = {lengthRow, typeRow, subtypeRow,
                                          hex("bmCapabilities", 1, bitsOf<directLineBits>)};
constexpr FieldSpec ringerFields[] = {lengthRow, typeRow, subtypeRow, dec("bRingerVolSteps"),
                                      dec("bNumRingerPatterns")};
constexpr FieldSpec lineStateFields[] = {lengthRow, typeRow, subtypeRow,
                                         hex("bmCapabilities", 4, bitsOf<lineStateReportingBits>)};
constexpr FieldSpec unionFields[] = {lengthRow, typeRow, subtypeRow, dec("bControlInterface"),
                                     toEnd(dec("bSubordinateInterface"), 0, 1, 0)};
constexpr FieldSpec countrySelectionFields[] = {lengthRow, typeRow, subtypeRow, stringIndex("iCountryCodeRelDate"),
                                                toEnd(hex("wCountryCode", 2), 0, 1, 0)};
constexpr FieldSpec operationalModesFields[] = {lengthRow, typeRow, subtypeRow,
                                                hex("bmCapabilities", 1, bitsOf<operationalModesBits>)};
constexpr FieldSpec usbTerminalFields[] = {lengthRow,
                                           typeRow,
                                           subtypeRow,
                                           dec("bEntityId"),
                                           dec("bInInterfaceNo"),
                                           dec("bOutInterfaceNo"),
                                           hex("bmOptions"),
                                           toEnd(dec("bChildId"), 0, 1, 0)};
constexpr FieldSpec networkChannelFields[] = {lengthRow,
                                              typeRow,
                                              subtypeRow,
                                              dec("bEntityId"),
                                              stringIndex("iName"),
                                              dec("bChannelIndex"),
                                              dec("bPhysicalInterface")};
constexpr FieldSpec protocolUnitFields[] = {lengthRow,        typeRow,          subtypeRow,
                                            dec("bEntityId"), hex("bProtocol"), toEnd(dec("bChildId"), 0, 1, 0)};
constexpr FieldSpec extensionUnitFields[] = {lengthRow,
                                             typeRow,
                                             subtypeRow,
                                             dec("bEntityId"),
                                             hex("bExtensionCode"),
                                             stringIndex("iName"),
                                             toEnd(dec("bChildId"), 0, 1, 0)};
constexpr FieldSpec multiChannelFields[] = {lengthRow, typeRow, subtypeRow,
                                            hex("bmCapabilities", 1, bitsOf<multiChannelBits>)};
constexpr FieldSpec capiControlFields[] = {lengthRow, typeRow, subtypeRow,
                                           hex("bmCapabilities", 1, bitsOf<capiControlBits>)};
constexpr FieldSpec ethernetFields[] = {
    lengthRow,
    typeRow,
    subtypeRow,
    stringIndex("iMACAddress"),
    hex("bmEthernetStatistics", 4, bitsOf<ethernetStatisticsBits>),
    dec("wMaxSegmentSize", 2, explainBytes),
    hex("wNumberMCFilters", 2, explainMulticastFilters),
    dec("bNumberPowerFilters"),
};
constexpr FieldSpec atmFields[] = {
    lengthRow,
    typeRow,
    subtypeRow,
    stringIndex("iEndSystemIdentifier"),
    hex("bmDataCapabilities"),
    hex("bmATMDeviceStatistics"),
    dec("wType2MaxSegmentSize", 2),
    dec("wType3MaxSegmentSize", 2),
    dec("wMaxVC", 2),
};
constexpr FieldSpec versionFields[] = {lengthRow, typeRow, subtypeRow, bcd("bcdVersion")};
constexpr FieldSpec mobileDirectLineFields[] = {lengthRow, typeRow, subtypeRow, bcd("bcdVersion"), uuid("bGUID")};
constexpr FieldSpec mdlmDetailFields[] = {lengthRow, typeRow, subtypeRow, hex("bGuidDescriptorType"),
                                          toEnd(hex("bDetailData"), 0, 1, 0)};
constexpr FieldSpec deviceManagementFields[] = {lengthRow, typeRow, subtypeRow, bcd("bcdVersion"),
                                                dec("wMaxCommand", 2, explainBytes)};
constexpr FieldSpec commandSetFields[] = {
    lengthRow, typeRow, subtypeRow, bcd("bcdVersion"), stringIndex("iCommandSet"), uuid("bGUID")};
constexpr FieldSpec commandSetDetailFields[] = {lengthRow, typeRow, subtypeRow, hex("bGuidDescriptorType"),
                                                toEnd(hex("bDetailData"), 0, 1, 0)};
constexpr FieldSpec obexServiceFields[] = {
    lengthRow,          typeRow, subtypeRow, hex("bmOBEXRole", 1, namedBy<obexRoleNames>), uuid("bOBEXServiceUUID"),
    bcd("wOBEXVersion")};
constexpr FieldSpec ncmFields[] = {lengthRow, typeRow, subtypeRow, bcd("bcdNcmVersion"),
                                   hex("bmNetworkCapabilities", 1, bitsOf<ncmCapabilitiesBits>)};
constexpr FieldSpec mbimFields[] = {
    lengthRow,
    typeRow,
    subtypeRow,
    bcd("bcdMBIMVersion"),
    dec("wMaxControlMessage", 2, explainBytes),
    dec("bNumberFilters"),
    dec("bMaxFilterSize", 1, explainBytes),
    dec("wMaxSegmentSize", 2, explainBytes),
    hex("bmNetworkCapabilities", 1, bitsOf<mbimCapabilitiesBits>),
};
constexpr FieldSpec mbimExtendedFields[] = {lengthRow,
                                            typeRow,
                                            subtypeRow,
                                            bcd("bcdMBIMExtendedVersion"),
                                            dec("bMaxOutstandingCommandMessages"),
                                            dec("wMTU", 2, explainBytes)};

// CDC 1.2 table 13: every functional descriptor subtype by name.
constexpr ClassDescriptorKind functionalKinds[] = {
    {classInterfaceType, 0x00, "CDC Header", headerFields},
    {classInterfaceType, 0x01, "CDC Call Management", callManagementFields},
    {classInterfaceType, 0x02, "CDC Abstract Control Management", abstractControlFields},
    {classInterfaceType, 0x03, "CDC Direct Line Management", directLineFields},
    {classInterfaceType, 0x04, "CDC Telephone Ringer", ringerFields},
    {classInterfaceType, 0x05, "CDC Telephone Call and Line State Reporting", lineStateFields},
    {classInterfaceType, 0x06, "CDC Union", unionFields},
    {classInterfaceType, 0x07, "CDC Country Selection", countrySelectionFields},
    {classInterfaceType, 0x08, "CDC Telephone Operational Modes", operationalModesFields},
    {classInterfaceType, 0x09, "CDC USB Terminal", usbTerminalFields},
    {classInterfaceType, 0x0A, "CDC Network Channel Terminal", networkChannelFields},
    {classInterfaceType, 0x0B, "CDC Protocol Unit", protocolUnitFields},
    {classInterfaceType, 0x0C, "CDC Extension Unit", extensionUnitFields},
    {classInterfaceType, 0x0D, "CDC Multi-Channel Management", multiChannelFields},
    {classInterfaceType, 0x0E, "CDC CAPI Control Management", capiControlFields},
    {classInterfaceType, 0x0F, "CDC Ethernet Networking", ethernetFields},
    {classInterfaceType, 0x10, "CDC ATM Networking", atmFields},
    {classInterfaceType, 0x11, "CDC Wireless Handset Control Model", versionFields},
    {classInterfaceType, 0x12, "CDC Mobile Direct Line Model", mobileDirectLineFields},
    {classInterfaceType, 0x13, "CDC MDLM Detail", mdlmDetailFields},
    {classInterfaceType, 0x14, "CDC Device Management Model", deviceManagementFields},
    {classInterfaceType, 0x15, "CDC OBEX", versionFields},
    {classInterfaceType, 0x16, "CDC Command Set", commandSetFields},
    {classInterfaceType, 0x17, "CDC Command Set Detail", commandSetDetailFields},
    {classInterfaceType, 0x18, "CDC Telephone Control Model", deviceManagementFields},
    {classInterfaceType, 0x19, "CDC OBEX Service Identifier", obexServiceFields},
    {classInterfaceType, 0x1A, "CDC NCM", ncmFields},
    {classInterfaceType, 0x1B, "CDC MBIM", mbimFields},
    {classInterfaceType, 0x1C, "CDC MBIM Extended", mbimExtendedFields},
};

}  // namespace

std::span<const ClassDescriptorKind> communicationsKinds(const DecodeState&) { return functionalKinds; }
