// USB Video Class 1.1 and 1.5: the control interface's terminals and units,
// the streaming interface's headers, formats and frames.
#include <cstdio>
#include <string>

#include "descriptors/decoding/ClassDescriptors.h"
#include "descriptors/decoding/FieldMeanings.h"

using namespace std::literals;

namespace {

void explainClockFrequency(DecodedField& field, const FieldContext&) {
    field.meaning = std::to_string(field.number) + " Hz";
}

// UVC 1.5 3.7.2.3: the camera terminal's controls.
constexpr std::string_view cameraControls[] = {
    "Scanning Mode",
    "Auto-Exposure Mode",
    "Auto-Exposure Priority",
    "Exposure Time (Absolute)",
    "Exposure Time (Relative)",
    "Focus (Absolute)",
    "Focus (Relative)",
    "Iris (Absolute)",
    "Iris (Relative)",
    "Zoom (Absolute)",
    "Zoom (Relative)",
    "PanTilt (Absolute)",
    "PanTilt (Relative)",
    "Roll (Absolute)",
    "Roll (Relative)",
    "Reserved",
    "Reserved",
    "Focus, Auto",
    "Privacy",
    "Focus, Simple",
    "Window",
    "Region of Interest",
};

// UVC 1.5 3.7.2.5: the processing unit's controls.
constexpr std::string_view processingControls[] = {
    "Brightness",
    "Contrast",
    "Hue",
    "Saturation",
    "Sharpness",
    "Gamma",
    "White Balance Temperature",
    "White Balance Component",
    "Backlight Compensation",
    "Gain",
    "Power Line Frequency",
    "Hue, Auto",
    "White Balance Temperature, Auto",
    "White Balance Component, Auto",
    "Digital Multiplier",
    "Digital Multiplier Limit",
    "Analog Video Standard",
    "Analog Video Lock Status",
    "Contrast, Auto",
};

// UVC 1.5 3.7.2.6: the encoding unit's controls.
constexpr std::string_view encodingControls[] = {
    "Select Layer",
    "Profile and Toolset",
    "Video Resolution",
    "Minimum Frame Interval",
    "Slice Mode",
    "Rate Control Mode",
    "Average Bit Rate",
    "CPB Size",
    "Peak Bit Rate",
    "Quantization Parameter",
    "Synchronization and Long-Term Reference Frame",
    "Long-Term Buffer",
    "Picture Long-Term Reference",
    "LTR Validation",
    "Level IDC",
    "SEI Message",
    "QP Range",
    "Priority ID",
    "Start or Stop Layer/View",
    "Error Resiliency",
};

// A bitmap of bControlSize bytes kept as a number or, past 8 bytes, as hex.
std::uint64_t bitmapValue(const DecodedField& field) { return field.isNumber ? field.number : 0; }

void listNamedControls(DecodedField& field, std::span<const std::string_view> names) {
    const std::uint64_t value = bitmapValue(field);
    for (std::size_t bit = 0; bit < names.size() && bit < 64; ++bit) {
        if ((value >> bit) & 1u) addBit(field, std::string(names[bit]));
    }
    if (names.size() < 64) listOtherBits(field, (std::uint64_t{1} << names.size()) - 1);
}

void explainCameraControls(DecodedField& field, const FieldContext&) { listNamedControls(field, cameraControls); }
void explainProcessingControls(DecodedField& field, const FieldContext&) {
    listNamedControls(field, processingControls);
}
void explainEncodingControls(DecodedField& field, const FieldContext&) { listNamedControls(field, encodingControls); }

constexpr BitName videoStandardsBits[] = {{0x01, "None"},           {0x02, "NTSC - 525/60"}, {0x04, "PAL - 625/50"},
                                          {0x08, "SECAM - 625/50"}, {0x10, "NTSC - 625/50"}, {0x20, "PAL - 525/60"}};

// UVC 1.5 3.9.2.1: the input header's bmInfo and the format's controls.
constexpr BitName infoBits[] = {{0x01, "Dynamic Format Change supported"}};
void explainStreamingControls(DecodedField& field, const FieldContext&) {
    static constexpr std::string_view names[] = {"wKeyFrameRate",   "wPFrameRate",        "wCompQuality",
                                                 "wCompWindowSize", "Generate Key Frame", "Update Frame Segment"};
    listNamedControls(field, names);
}
constexpr NamedValue stillCaptureMethods[] = {{0, "None"}, {1, "Method 1"}, {2, "Method 2"}, {3, "Method 3"}};
constexpr NamedValue triggerUsages[] = {{0, "Initiate still image capture"}, {1, "General purpose button event"}};

void explainInterlaceFlags(DecodedField& field, const FieldContext&) {
    static constexpr std::string_view orders[] = {"Field 1 only", "Field 2 only", "Regular pattern of fields 1 and 2",
                                                  "Random pattern of fields 1 and 2"};
    addBit(field, (field.number & 0x01) != 0 ? "Interlaced stream or variable" : "Non-interlaced stream");
    addBit(field, (field.number & 0x02) != 0 ? "1 field per frame" : "2 fields per frame");
    if ((field.number & 0x04) != 0) addBit(field, "Field 1 first");
    addBit(field, "Field pattern: " + std::string(orders[(field.number >> 4) & 3]));
    listOtherBits(field, 0x37);
}

constexpr BitName mjpegFlagsBits[] = {{0x01, "Fixed size samples"}};

constexpr BitName frameCapabilitiesBits[] = {{0x01, "Still image supported"}, {0x02, "Fixed frame-rate"}};

// Frame intervals count 100 ns.
void explainFrameInterval(DecodedField& field, const FieldContext&) {
    if (field.number == 0) return;
    char text[64];
    std::snprintf(text, sizeof text, "%.4f ms (%.2f frames/s)", static_cast<double>(field.number) / 10000.0,
                  10000000.0 / static_cast<double>(field.number));
    field.meaning = text;
}

void explainBitRate(DecodedField& field, const FieldContext&) {
    field.meaning = std::to_string(field.number) + " bit/s";
}

// A video GUID's first four bytes are its FourCC (YUY2, NV12, H264...).
void explainFormatGuid(DecodedField& field, const FieldContext&) {
    if (field.text.size() < 8) return;
    std::string fourcc;
    for (std::size_t at = 6;; at -= 2) {
        const auto byte = static_cast<char>(std::stoi(field.text.substr(at, 2), nullptr, 16));
        if (byte < 0x20 || byte > 0x7E) return;
        fourcc += byte;
        if (at == 0) break;
    }
    field.meaning = fourcc;
}

constexpr NamedValue colorPrimaries[] = {
    {0, "Unspecified"},     {1, "BT.709, sRGB"}, {2, "BT.470-2 (M)"},
    {3, "BT.470-2 (B, G)"}, {4, "SMPTE 170M"},   {5, "SMPTE 240M"},
};
constexpr NamedValue transferCharacteristics[] = {
    {0, "Unspecified"}, {1, "BT.709"},     {2, "BT.470-2 M"},      {3, "BT.470-2 B, G"},
    {4, "SMPTE 170M"},  {5, "SMPTE 240M"}, {6, "Linear (V = Lc)"}, {7, "sRGB"},
};
constexpr NamedValue matrixCoefficients[] = {
    {0, "Unspecified"}, {1, "BT.709"}, {2, "FCC"}, {3, "BT.470-2 B, G"}, {4, "SMPTE 170M (BT.601)"}, {5, "SMPTE 240M"},
};

// UVC 1.5 3.7.
constexpr FieldSpec controlHeaderFields[] = {
    lengthRow,
    typeRow,
    subtypeRow,
    bcd("bcdUVC"),
    hex("wTotalLength", 2, explainBytes),
    dec("dwClockFrequency", 4, explainClockFrequency),
    dec("bInCollection"),
    countedBy(dec("baInterfaceNr"), "bInCollection"),
};
constexpr FieldSpec inputTerminalFields[] = {
    lengthRow,
    typeRow,
    subtypeRow,
    dec("bTerminalID"),
    hex("wTerminalType", 2, explainVideoTerminalType),
    dec("bAssocTerminal"),
    stringIndex("iTerminal"),
};
constexpr FieldSpec cameraTerminalFields[] = {
    lengthRow,
    typeRow,
    subtypeRow,
    dec("bTerminalID"),
    hex("wTerminalType", 2, explainVideoTerminalType),
    dec("bAssocTerminal"),
    stringIndex("iTerminal"),
    dec("wObjectiveFocalLengthMin", 2),
    dec("wObjectiveFocalLengthMax", 2),
    dec("wOcularFocalLength", 2),
    dec("bControlSize"),
    sizedBy(hex("bmControls", 1, explainCameraControls), "bControlSize"),
};
constexpr FieldSpec outputTerminalFields[] = {
    lengthRow,
    typeRow,
    subtypeRow,
    dec("bTerminalID"),
    hex("wTerminalType", 2, explainVideoTerminalType),
    dec("bAssocTerminal"),
    dec("bSourceID"),
    stringIndex("iTerminal"),
};
constexpr FieldSpec selectorUnitFields[] = {
    lengthRow,
    typeRow,
    subtypeRow,
    dec("bUnitID"),
    dec("bNrInPins"),
    countedBy(dec("baSourceID"), "bNrInPins"),
    stringIndex("iSelector"),
};
// UVC 1.0 ends after iProcessing; 1.1 adds bmVideoStandards.
constexpr FieldSpec processingUnitFields[] = {
    lengthRow,
    typeRow,
    subtypeRow,
    dec("bUnitID"),
    dec("bSourceID"),
    dec("wMaxMultiplier", 2),
    dec("bControlSize"),
    sizedBy(hex("bmControls", 1, explainProcessingControls), "bControlSize"),
    stringIndex("iProcessing"),
    optionalFrom(hex("bmVideoStandards", 1, bitsOf<videoStandardsBits>)),
};
constexpr FieldSpec extensionUnitFields[] = {
    lengthRow,
    typeRow,
    subtypeRow,
    dec("bUnitID"),
    uuid("guidExtensionCode"),
    dec("bNumControls"),
    dec("bNrInPins"),
    countedBy(dec("baSourceID"), "bNrInPins"),
    dec("bControlSize"),
    sizedBy(hex("bmControls"), "bControlSize"),
    stringIndex("iExtension"),
};
constexpr FieldSpec encodingUnitFields[] = {
    lengthRow,
    typeRow,
    subtypeRow,
    dec("bUnitID"),
    dec("bSourceID"),
    stringIndex("iEncoding"),
    dec("bControlSize"),
    sizedBy(hex("bmControls", 1, explainEncodingControls), "bControlSize"),
    sizedBy(hex("bmControlsRuntime", 1, explainEncodingControls), "bControlSize"),
};
constexpr FieldSpec interruptEndpointFields[] = {lengthRow, typeRow, subtypeRow,
                                                 dec("wMaxTransferSize", 2, explainBytes)};

// UVC 1.5 3.9.
constexpr FieldSpec inputHeaderFields[] = {
    lengthRow,
    typeRow,
    subtypeRow,
    dec("bNumFormats"),
    hex("wTotalLength", 2, explainBytes),
    hex("bEndpointAddress", 1, explainEndpointAddress),
    hex("bmInfo", 1, bitsOf<infoBits>),
    dec("bTerminalLink"),
    dec("bStillCaptureMethod", 1, namedBy<stillCaptureMethods>),
    dec("bTriggerSupport"),
    dec("bTriggerUsage", 1, namedBy<triggerUsages>),
    dec("bControlSize"),
    countedBy(sizedBy(hex("bmaControls", 1, explainStreamingControls), "bControlSize"), "bNumFormats"),
};
constexpr FieldSpec outputHeaderFields[] = {
    lengthRow,
    typeRow,
    subtypeRow,
    dec("bNumFormats"),
    hex("wTotalLength", 2, explainBytes),
    hex("bEndpointAddress", 1, explainEndpointAddress),
    dec("bTerminalLink"),
    dec("bControlSize"),
    countedBy(sizedBy(hex("bmaControls"), "bControlSize"), "bNumFormats"),
};
constexpr FieldSpec stillImageFrameFields[] = {
    lengthRow,
    typeRow,
    subtypeRow,
    hex("bEndpointAddress", 1, explainEndpointAddress),
    dec("bNumImageSizePatterns"),
    countedBy(dec("wWidth", 2), "bNumImageSizePatterns", 0, 2),
    dec("wHeight", 2),
    dec("bNumCompressionPattern"),
    countedBy(dec("bCompression"), "bNumCompressionPattern"),
};
constexpr FieldSpec uncompressedFormatFields[] = {
    lengthRow,
    typeRow,
    subtypeRow,
    dec("bFormatIndex"),
    dec("bNumFrameDescriptors"),
    uuid("guidFormat", explainFormatGuid),
    dec("bBitsPerPixel"),
    dec("bDefaultFrameIndex"),
    dec("bAspectRatioX"),
    dec("bAspectRatioY"),
    hex("bmInterlaceFlags", 1, explainInterlaceFlags),
    dec("bCopyProtect"),
};
constexpr FieldSpec mjpegFormatFields[] = {
    lengthRow,
    typeRow,
    subtypeRow,
    dec("bFormatIndex"),
    dec("bNumFrameDescriptors"),
    hex("bmFlags", 1, bitsOf<mjpegFlagsBits>),
    dec("bDefaultFrameIndex"),
    dec("bAspectRatioX"),
    dec("bAspectRatioY"),
    hex("bmInterlaceFlags", 1, explainInterlaceFlags),
    dec("bCopyProtect"),
};
constexpr FieldSpec frameBasedFormatFields[] = {
    lengthRow,
    typeRow,
    subtypeRow,
    dec("bFormatIndex"),
    dec("bNumFrameDescriptors"),
    uuid("guidFormat", explainFormatGuid),
    dec("bBitsPerPixel"),
    dec("bDefaultFrameIndex"),
    dec("bAspectRatioX"),
    dec("bAspectRatioY"),
    hex("bmInterlaceFlags", 1, explainInterlaceFlags),
    dec("bCopyProtect"),
    dec("bVariableSize"),
};

// A frame interval type of 0 gives a range, any other that many intervals.
bool intervalRange(const DecodedDescriptor& soFar) { return earlierValue(soFar, "bFrameIntervalType") == 0; }

// Uncompressed and MJPEG frames share a layout.
constexpr FieldSpec frameFields[] = {
    lengthRow,
    typeRow,
    subtypeRow,
    dec("bFrameIndex"),
    hex("bmCapabilities", 1, bitsOf<frameCapabilitiesBits>),
    dec("wWidth", 2),
    dec("wHeight", 2),
    dec("dwMinBitRate", 4, explainBitRate),
    dec("dwMaxBitRate", 4, explainBitRate),
    dec("dwMaxVideoFrameBufferSize", 4, explainBytes),
    dec("dwDefaultFrameInterval", 4, explainFrameInterval),
    dec("bFrameIntervalType"),
    presentWhen(dec("dwMinFrameInterval", 4, explainFrameInterval), intervalRange),
    presentWhen(dec("dwMaxFrameInterval", 4, explainFrameInterval), intervalRange),
    presentWhen(dec("dwFrameIntervalStep", 4, explainFrameInterval), intervalRange),
    countedBy(dec("dwFrameInterval", 4, explainFrameInterval), "bFrameIntervalType"),
};
constexpr FieldSpec frameBasedFrameFields[] = {
    lengthRow,
    typeRow,
    subtypeRow,
    dec("bFrameIndex"),
    hex("bmCapabilities", 1, bitsOf<frameCapabilitiesBits>),
    dec("wWidth", 2),
    dec("wHeight", 2),
    dec("dwMinBitRate", 4, explainBitRate),
    dec("dwMaxBitRate", 4, explainBitRate),
    dec("dwDefaultFrameInterval", 4, explainFrameInterval),
    dec("bFrameIntervalType"),
    dec("dwBytesPerLine", 4, explainBytes),
    presentWhen(dec("dwMinFrameInterval", 4, explainFrameInterval), intervalRange),
    presentWhen(dec("dwMaxFrameInterval", 4, explainFrameInterval), intervalRange),
    presentWhen(dec("dwFrameIntervalStep", 4, explainFrameInterval), intervalRange),
    countedBy(dec("dwFrameInterval", 4, explainFrameInterval), "bFrameIntervalType"),
};

constexpr FieldSpec colorMatchingFields[] = {
    lengthRow,
    typeRow,
    subtypeRow,
    dec("bColorPrimaries", 1, namedBy<colorPrimaries>),
    dec("bTransferCharacteristics", 1, namedBy<transferCharacteristics>),
    dec("bMatrixCoefficients", 1, namedBy<matrixCoefficients>),
};

// The camera terminal is the input terminal of type ITT_CAMERA (0x0201).
constexpr ClassDescriptorKind controlKinds[] = {
    {classInterfaceType, 0x01, "Video Control Header", controlHeaderFields},
    {classInterfaceType, 0x02, "Video Control Camera Terminal", cameraTerminalFields, 4, "\x01\x02"sv},
    {classInterfaceType, 0x02, "Video Control Input Terminal", inputTerminalFields},
    {classInterfaceType, 0x03, "Video Control Output Terminal", outputTerminalFields},
    {classInterfaceType, 0x04, "Video Control Selector Unit", selectorUnitFields},
    {classInterfaceType, 0x05, "Video Control Processing Unit", processingUnitFields},
    {classInterfaceType, 0x06, "Video Control Extension Unit", extensionUnitFields},
    {classInterfaceType, 0x07, "Video Control Encoding Unit", encodingUnitFields},
    {classEndpointType, 0x03, "Video Control Interrupt Endpoint", interruptEndpointFields},
};

constexpr ClassDescriptorKind streamingKinds[] = {
    {classInterfaceType, 0x01, "Video Streaming Input Header", inputHeaderFields},
    {classInterfaceType, 0x02, "Video Streaming Output Header", outputHeaderFields},
    {classInterfaceType, 0x03, "Video Streaming Still Image Frame", stillImageFrameFields},
    {classInterfaceType, 0x04, "Video Streaming Uncompressed Format", uncompressedFormatFields},
    {classInterfaceType, 0x05, "Video Streaming Uncompressed Frame", frameFields},
    {classInterfaceType, 0x06, "Video Streaming MJPEG Format", mjpegFormatFields},
    {classInterfaceType, 0x07, "Video Streaming MJPEG Frame", frameFields},
    {classInterfaceType, 0x0D, "Video Streaming Color Matching", colorMatchingFields},
    {classInterfaceType, 0x10, "Video Streaming Frame-Based Format", frameBasedFormatFields},
    {classInterfaceType, 0x11, "Video Streaming Frame-Based Frame", frameBasedFrameFields},
};

}  // namespace

std::span<const ClassDescriptorKind> videoKinds(const DecodeState& state) {
    if (state.interfaceSubClass == 0x01) return controlKinds;
    if (state.interfaceSubClass == 0x02) return streamingKinds;
    return {};
}
