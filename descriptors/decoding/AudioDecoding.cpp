// USB Audio 1.0 and 2.0 (control and streaming interfaces, isochronous
// endpoints) and MIDI Streaming 1.0: the class-specific descriptors of each.
#include <string>

#include "descriptors/decoding/ClassDescriptors.h"
#include "descriptors/decoding/FieldMeanings.h"

using namespace std::literals;

namespace {

// Audio 1.0 4.1: the spatial locations of wChannelConfig.
constexpr BitName audio1Channels[] = {
    {1u << 0, "Left Front (L)"},      {1u << 1, "Right Front (R)"},
    {1u << 2, "Center Front (C)"},    {1u << 3, "Low Frequency Enhancement (LFE)"},
    {1u << 4, "Left Surround (LS)"},  {1u << 5, "Right Surround (RS)"},
    {1u << 6, "Left of Center (LC)"}, {1u << 7, "Right of Center (RC)"},
    {1u << 8, "Surround (S)"},        {1u << 9, "Side Left (SL)"},
    {1u << 10, "Side Right (SR)"},    {1u << 11, "Top (T)"},
};

// Audio 2.0 4.1: bmChannelConfig.
constexpr BitName audio2Channels[] = {
    {1u << 0, "Front Left (FL)"},
    {1u << 1, "Front Right (FR)"},
    {1u << 2, "Front Center (FC)"},
    {1u << 3, "Low Frequency Effects (LFE)"},
    {1u << 4, "Back Left (BL)"},
    {1u << 5, "Back Right (BR)"},
    {1u << 6, "Front Left of Center (FLC)"},
    {1u << 7, "Front Right of Center (FRC)"},
    {1u << 8, "Back Center (BC)"},
    {1u << 9, "Side Left (SL)"},
    {1u << 10, "Side Right (SR)"},
    {1u << 11, "Top Center (TC)"},
    {1u << 12, "Top Front Left (TFL)"},
    {1u << 13, "Top Front Center (TFC)"},
    {1u << 14, "Top Front Right (TFR)"},
    {1u << 15, "Top Back Left (TBL)"},
    {1u << 16, "Top Back Center (TBC)"},
    {1u << 17, "Top Back Right (TBR)"},
    {1u << 18, "Top Front Left of Center (TFLC)"},
    {1u << 19, "Top Front Right of Center (TFRC)"},
    {1u << 20, "Left Low Frequency Effects (LLFE)"},
    {1u << 21, "Right Low Frequency Effects (RLFE)"},
    {1u << 22, "Top Side Left (TSL)"},
    {1u << 23, "Top Side Right (TSR)"},
    {1u << 24, "Bottom Center (BC)"},
    {1u << 25, "Back Left of Center (BLC)"},
    {1u << 26, "Back Right of Center (BRC)"},
    {1u << 31, "Raw Data (RD)"},
};

// Audio 1.0 4.3.2.5: one bit per control of a feature unit channel.
constexpr BitName audio1FeatureControls[] = {
    {1u << 0, "Mute"},           {1u << 1, "Volume"},
    {1u << 2, "Bass"},           {1u << 3, "Mid"},
    {1u << 4, "Treble"},         {1u << 5, "Graphic Equalizer"},
    {1u << 6, "Automatic Gain"}, {1u << 7, "Delay"},
    {1u << 8, "Bass Boost"},     {1u << 9, "Loudness"},
};
void explainAudio1FeatureControls(DecodedField& field, const FieldContext&) {
    if (field.isNumber) listBits(field, audio1FeatureControls);
}

// Audio 2.0: two bits per control, 01 read-only, 11 host programmable.
void listControlPairs(DecodedField& field, std::span<const std::string_view> controls) {
    for (std::size_t i = 0; i < controls.size(); ++i) {
        const std::uint64_t pair = (field.number >> (2 * i)) & 3;
        if (pair == 1)
            addBit(field, std::string(controls[i]) + " read-only");
        else if (pair == 3)
            addBit(field, std::string(controls[i]) + " read/write");
        else if (pair == 2)
            addBit(field, std::string(controls[i]) + " (invalid 10)");
    }
    if (controls.size() < 32) listOtherBits(field, (std::uint64_t{1} << (2 * controls.size())) - 1);
}

constexpr std::string_view audio2FeatureControls[] = {
    "Mute",           "Volume",    "Bass",       "Mid",      "Treble",     "Graphic Equalizer",
    "Automatic Gain", "Delay",     "Bass Boost", "Loudness", "Input Gain", "Input Gain Pad",
    "Phase Inverter", "Underflow", "Overflow",
};
void explainAudio2FeatureControls(DecodedField& field, const FieldContext&) {
    listControlPairs(field, audio2FeatureControls);
}

constexpr std::string_view audio2TerminalControls[] = {"Copy Protect", "Connector", "Overload",
                                                       "Cluster",      "Underflow", "Overflow"};
void explainAudio2InputTerminalControls(DecodedField& field, const FieldContext&) {
    listControlPairs(field, audio2TerminalControls);
}
constexpr std::string_view audio2OutputTerminalControls[] = {"Copy Protect", "Connector", "Overload", "Underflow",
                                                             "Overflow"};
void explainAudio2OutputTerminalControls(DecodedField& field, const FieldContext&) {
    listControlPairs(field, audio2OutputTerminalControls);
}
constexpr std::string_view clockSourceControls[] = {"Clock Frequency", "Clock Validity"};
void explainClockSourceControls(DecodedField& field, const FieldContext&) {
    listControlPairs(field, clockSourceControls);
}
constexpr std::string_view clockSelectorControls[] = {"Clock Selector"};
void explainClockSelectorControls(DecodedField& field, const FieldContext&) {
    listControlPairs(field, clockSelectorControls);
}
constexpr std::string_view clockMultiplierControls[] = {"Clock Numerator", "Clock Denominator"};
void explainClockMultiplierControls(DecodedField& field, const FieldContext&) {
    listControlPairs(field, clockMultiplierControls);
}
constexpr std::string_view selectorControls[] = {"Selector"};
void explainSelectorControls(DecodedField& field, const FieldContext&) { listControlPairs(field, selectorControls); }
constexpr std::string_view mixerControls[] = {"Cluster", "Underflow", "Overflow"};
void explainMixerControls(DecodedField& field, const FieldContext&) { listControlPairs(field, mixerControls); }
constexpr std::string_view streamingControls[] = {"Active Alternate Setting", "Valid Alternate Settings"};
void explainStreamingControls(DecodedField& field, const FieldContext&) { listControlPairs(field, streamingControls); }
constexpr std::string_view audio2EndpointControls[] = {"Pitch", "Data Overrun", "Data Underrun"};
void explainAudio2EndpointControls(DecodedField& field, const FieldContext&) {
    listControlPairs(field, audio2EndpointControls);
}

void explainClockAttributes(DecodedField& field, const FieldContext&) {
    static constexpr std::string_view kinds[] = {"External clock", "Internal fixed clock", "Internal variable clock",
                                                 "Internal programmable clock"};
    addBit(field, std::string(kinds[field.number & 3]));
    if ((field.number & 4) != 0) addBit(field, "Synchronized to SOF");
    listOtherBits(field, 7);
}

constexpr NamedValue audio2Categories[] = {
    {0x00, "Undefined"},     {0x01, "Desktop speaker"},
    {0x02, "Home theater"},  {0x03, "Microphone"},
    {0x04, "Headset"},       {0x05, "Telephone"},
    {0x06, "Converter"},     {0x07, "Voice/Sound recorder"},
    {0x08, "I/O box"},       {0x09, "Musical instrument"},
    {0x0A, "Pro-audio"},     {0x0B, "Audio/Video"},
    {0x0C, "Control panel"}, {0xFF, "Other"},
};

constexpr std::string_view audio2HeaderControls[] = {"Latency"};
void explainAudio2HeaderControls(DecodedField& field, const FieldContext&) {
    listControlPairs(field, audio2HeaderControls);
}

// Audio 1.0 Formats A.1: wFormatTag.
constexpr NamedValue formatTags[] = {
    {0x0000, "TYPE_I_UNDEFINED"},
    {0x0001, "PCM"},
    {0x0002, "PCM8"},
    {0x0003, "IEEE_FLOAT"},
    {0x0004, "ALAW"},
    {0x0005, "MULAW"},
    {0x1000, "TYPE_II_UNDEFINED"},
    {0x1001, "MPEG"},
    {0x1002, "AC-3"},
    {0x2000, "TYPE_III_UNDEFINED"},
    {0x2001, "IEC1937_AC-3"},
    {0x2002, "IEC1937_MPEG-1_Layer1"},
    {0x2003, "IEC1937_MPEG-1_Layer2/3"},
    {0x2004, "IEC1937_MPEG-2_EXT"},
    {0x2005, "IEC1937_MPEG-2_Layer1_LS"},
    {0x2006, "IEC1937_MPEG-2_Layer2/3_LS"},
};

constexpr NamedValue formatTypes[] = {
    {1, "FORMAT_TYPE_I"}, {2, "FORMAT_TYPE_II"}, {3, "FORMAT_TYPE_III"}, {4, "FORMAT_TYPE_IV"}};

// Audio 2.0 Formats A.2: bmFormats of a Type I stream.
constexpr BitName audio2TypeIFormats[] = {{1u << 0, "PCM"},  {1u << 1, "PCM8"},  {1u << 2, "IEEE_FLOAT"},
                                          {1u << 3, "ALAW"}, {1u << 4, "MULAW"}, {1u << 31, "TYPE_I_RAW_DATA"}};

void explainHertz(DecodedField& field, const FieldContext&) { field.meaning = std::to_string(field.number) + " Hz"; }
void explainKilobits(DecodedField& field, const FieldContext&) {
    field.meaning = std::to_string(field.number) + " kbit/s";
}

constexpr BitName audio1EndpointAttributesBits[] = {
    {0x01, "Sampling Frequency"}, {0x02, "Pitch"}, {0x80, "MaxPacketsOnly"}};
constexpr BitName audio2EndpointAttributesBits[] = {{0x80, "MaxPacketsOnly"}};
constexpr NamedValue lockDelayUnits[] = {{0, "Undefined"}, {1, "Milliseconds"}, {2, "Decoded PCM samples"}};

// The sizes of unit bitmaps that only bLength tells.
std::size_t audio1MixerControlsSize(const DecodedDescriptor& soFar) {
    const std::uint64_t fixed = 10 + earlierValue(soFar, "bNrInPins");
    const std::uint64_t length = earlierValue(soFar, "bLength");
    return length > fixed ? static_cast<std::size_t>(length - fixed) : 0;
}
std::size_t audio2MixerControlsSize(const DecodedDescriptor& soFar) {
    const std::uint64_t fixed = 13 + earlierValue(soFar, "bNrInPins");
    const std::uint64_t length = earlierValue(soFar, "bLength");
    return length > fixed ? static_cast<std::size_t>(length - fixed) : 0;
}

// Audio 1.0 4.3.2.
constexpr FieldSpec audio1HeaderFields[] = {
    lengthRow,
    typeRow,
    subtypeRow,
    bcd("bcdADC"),
    hex("wTotalLength", 2, explainBytes),
    dec("bInCollection"),
    countedBy(dec("baInterfaceNr"), "bInCollection"),
};
constexpr FieldSpec audio1InputTerminalFields[] = {
    lengthRow,
    typeRow,
    subtypeRow,
    dec("bTerminalID"),
    hex("wTerminalType", 2, explainAudioTerminalType),
    dec("bAssocTerminal"),
    dec("bNrChannels"),
    hex("wChannelConfig", 2, bitsOf<audio1Channels>),
    stringIndex("iChannelNames"),
    stringIndex("iTerminal"),
};
constexpr FieldSpec audio1OutputTerminalFields[] = {
    lengthRow,
    typeRow,
    subtypeRow,
    dec("bTerminalID"),
    hex("wTerminalType", 2, explainAudioTerminalType),
    dec("bAssocTerminal"),
    dec("bSourceID"),
    stringIndex("iTerminal"),
};
constexpr FieldSpec audio1MixerFields[] = {
    lengthRow,
    typeRow,
    subtypeRow,
    dec("bUnitID"),
    dec("bNrInPins"),
    countedBy(dec("baSourceID"), "bNrInPins"),
    dec("bNrChannels"),
    hex("wChannelConfig", 2, bitsOf<audio1Channels>),
    stringIndex("iChannelNames"),
    sizedBy(hex("bmControls"), audio1MixerControlsSize),
    stringIndex("iMixer"),
};
constexpr FieldSpec audio1SelectorFields[] = {
    lengthRow,
    typeRow,
    subtypeRow,
    dec("bUnitID"),
    dec("bNrInPins"),
    countedBy(dec("baSourceID"), "bNrInPins"),
    stringIndex("iSelector"),
};
constexpr FieldSpec audio1FeatureFields[] = {
    lengthRow,
    typeRow,
    subtypeRow,
    dec("bUnitID"),
    dec("bSourceID"),
    dec("bControlSize"),
    toEnd(sizedBy(hex("bmaControls", 1, explainAudio1FeatureControls), "bControlSize"), 1, 1, 0),
    stringIndex("iFeature"),
};
constexpr FieldSpec audio1ProcessingFields[] = {
    lengthRow,
    typeRow,
    subtypeRow,
    dec("bUnitID"),
    hex("wProcessType", 2),
    dec("bNrInPins"),
    countedBy(dec("baSourceID"), "bNrInPins"),
    dec("bNrChannels"),
    hex("wChannelConfig", 2, bitsOf<audio1Channels>),
    stringIndex("iChannelNames"),
    dec("bControlSize"),
    sizedBy(hex("bmControls"), "bControlSize"),
    stringIndex("iProcessing"),
};
constexpr FieldSpec audio1ExtensionFields[] = {
    lengthRow,
    typeRow,
    subtypeRow,
    dec("bUnitID"),
    hex("wExtensionCode", 2),
    dec("bNrInPins"),
    countedBy(dec("baSourceID"), "bNrInPins"),
    dec("bNrChannels"),
    hex("wChannelConfig", 2, bitsOf<audio1Channels>),
    stringIndex("iChannelNames"),
    dec("bControlSize"),
    sizedBy(hex("bmControls"), "bControlSize"),
    stringIndex("iExtension"),
};

// Audio 1.0 4.5.2 and the Formats document 2.
constexpr FieldSpec audio1GeneralFields[] = {
    lengthRow, typeRow, subtypeRow, dec("bTerminalLink"), dec("bDelay", 1), hex("wFormatTag", 2, namedBy<formatTags>),
};
// A sampling frequency type of 0 gives a range, any other that many frequencies.
bool frequencyRange(const DecodedDescriptor& soFar) { return earlierValue(soFar, "bSamFreqType") == 0; }

constexpr FieldSpec audio1TypeIFields[] = {
    lengthRow,
    typeRow,
    subtypeRow,
    dec("bFormatType", 1, namedBy<formatTypes>),
    dec("bNrChannels"),
    dec("bSubframeSize"),
    dec("bBitResolution"),
    dec("bSamFreqType"),
    presentWhen(dec("tLowerSamFreq", 3, explainHertz), frequencyRange),
    presentWhen(dec("tUpperSamFreq", 3, explainHertz), frequencyRange),
    countedBy(dec("tSamFreq", 3, explainHertz), "bSamFreqType"),
};
constexpr FieldSpec audio1TypeIIFields[] = {
    lengthRow,
    typeRow,
    subtypeRow,
    dec("bFormatType", 1, namedBy<formatTypes>),
    dec("wMaxBitRate", 2, explainKilobits),
    dec("wSamplesPerFrame", 2),
    dec("bSamFreqType"),
    presentWhen(dec("tLowerSamFreq", 3, explainHertz), frequencyRange),
    presentWhen(dec("tUpperSamFreq", 3, explainHertz), frequencyRange),
    countedBy(dec("tSamFreq", 3, explainHertz), "bSamFreqType"),
};
constexpr FieldSpec audio1MpegFields[] = {
    lengthRow,
    typeRow,
    subtypeRow,
    hex("wFormatTag", 2, namedBy<formatTags>),
    hex("bmMPEGCapabilities", 2),
    hex("bmMPEGFeatures"),
};
constexpr FieldSpec audio1Ac3Fields[] = {
    lengthRow, typeRow, subtypeRow, hex("wFormatTag", 2, namedBy<formatTags>), hex("bmBSID", 4), hex("bmAC3Features"),
};
constexpr FieldSpec audio1EndpointFields[] = {
    lengthRow,
    typeRow,
    subtypeRow,
    hex("bmAttributes", 1, bitsOf<audio1EndpointAttributesBits>),
    dec("bLockDelayUnits", 1, namedBy<lockDelayUnits>),
    dec("wLockDelay", 2),
};

// Audio 2.0 4.7.2.
constexpr FieldSpec audio2HeaderFields[] = {
    lengthRow,
    typeRow,
    subtypeRow,
    bcd("bcdADC"),
    hex("bCategory", 1, namedBy<audio2Categories>),
    hex("wTotalLength", 2, explainBytes),
    hex("bmControls", 1, explainAudio2HeaderControls),
};
constexpr FieldSpec audio2ClockSourceFields[] = {
    lengthRow,
    typeRow,
    subtypeRow,
    dec("bClockID"),
    hex("bmAttributes", 1, explainClockAttributes),
    hex("bmControls", 1, explainClockSourceControls),
    dec("bAssocTerminal"),
    stringIndex("iClockSource"),
};
constexpr FieldSpec audio2ClockSelectorFields[] = {
    lengthRow,
    typeRow,
    subtypeRow,
    dec("bClockID"),
    dec("bNrInPins"),
    countedBy(dec("baCSourceID"), "bNrInPins"),
    hex("bmControls", 1, explainClockSelectorControls),
    stringIndex("iClockSelector"),
};
constexpr FieldSpec audio2ClockMultiplierFields[] = {
    lengthRow,
    typeRow,
    subtypeRow,
    dec("bClockID"),
    dec("bCSourceID"),
    hex("bmControls", 1, explainClockMultiplierControls),
    stringIndex("iClockMultiplier"),
};
constexpr FieldSpec audio2InputTerminalFields[] = {
    lengthRow,
    typeRow,
    subtypeRow,
    dec("bTerminalID"),
    hex("wTerminalType", 2, explainAudioTerminalType),
    dec("bAssocTerminal"),
    dec("bCSourceID"),
    dec("bNrChannels"),
    hex("bmChannelConfig", 4, bitsOf<audio2Channels>),
    stringIndex("iChannelNames"),
    hex("bmControls", 2, explainAudio2InputTerminalControls),
    stringIndex("iTerminal"),
};
constexpr FieldSpec audio2OutputTerminalFields[] = {
    lengthRow,
    typeRow,
    subtypeRow,
    dec("bTerminalID"),
    hex("wTerminalType", 2, explainAudioTerminalType),
    dec("bAssocTerminal"),
    dec("bSourceID"),
    dec("bCSourceID"),
    hex("bmControls", 2, explainAudio2OutputTerminalControls),
    stringIndex("iTerminal"),
};
constexpr FieldSpec audio2MixerFields[] = {
    lengthRow,
    typeRow,
    subtypeRow,
    dec("bUnitID"),
    dec("bNrInPins"),
    countedBy(dec("baSourceID"), "bNrInPins"),
    dec("bNrChannels"),
    hex("bmChannelConfig", 4, bitsOf<audio2Channels>),
    stringIndex("iChannelNames"),
    sizedBy(hex("bmMixerControls"), audio2MixerControlsSize),
    hex("bmControls", 1, explainMixerControls),
    stringIndex("iMixer"),
};
constexpr FieldSpec audio2SelectorFields[] = {
    lengthRow,
    typeRow,
    subtypeRow,
    dec("bUnitID"),
    dec("bNrInPins"),
    countedBy(dec("baSourceID"), "bNrInPins"),
    hex("bmControls", 1, explainSelectorControls),
    stringIndex("iSelector"),
};
constexpr FieldSpec audio2FeatureFields[] = {
    lengthRow,
    typeRow,
    subtypeRow,
    dec("bUnitID"),
    dec("bSourceID"),
    toEnd(hex("bmaControls", 4, explainAudio2FeatureControls), 1, 1, 0),
    stringIndex("iFeature"),
};
constexpr FieldSpec audio2EffectFields[] = {
    lengthRow,
    typeRow,
    subtypeRow,
    dec("bUnitID"),
    hex("wEffectType", 2),
    dec("bSourceID"),
    toEnd(hex("bmaControls", 4), 1, 1, 0),
    stringIndex("iEffects"),
};
constexpr FieldSpec audio2ProcessingFields[] = {
    lengthRow,
    typeRow,
    subtypeRow,
    dec("bUnitID"),
    hex("wProcessType", 2),
    dec("bNrInPins"),
    countedBy(dec("baSourceID"), "bNrInPins"),
    dec("bNrChannels"),
    hex("bmChannelConfig", 4, bitsOf<audio2Channels>),
    stringIndex("iChannelNames"),
    hex("bmControls", 2),
    stringIndex("iProcessing"),
};
constexpr FieldSpec audio2ExtensionFields[] = {
    lengthRow,
    typeRow,
    subtypeRow,
    dec("bUnitID"),
    hex("wExtensionCode", 2),
    dec("bNrInPins"),
    countedBy(dec("baSourceID"), "bNrInPins"),
    dec("bNrChannels"),
    hex("bmChannelConfig", 4, bitsOf<audio2Channels>),
    stringIndex("iChannelNames"),
    hex("bmControls", 1),
    stringIndex("iExtension"),
};
constexpr FieldSpec audio2SampleRateConverterFields[] = {
    lengthRow,
    typeRow,
    subtypeRow,
    dec("bUnitID"),
    dec("bSourceID"),
    dec("bCSourceInID"),
    dec("bCSourceOutID"),
    stringIndex("iSRC"),
};

// Audio 2.0 4.9.2 and the Formats document 2.3.
constexpr FieldSpec audio2GeneralFields[] = {
    lengthRow,
    typeRow,
    subtypeRow,
    dec("bTerminalLink"),
    hex("bmControls", 1, explainStreamingControls),
    dec("bFormatType", 1, namedBy<formatTypes>),
    hex("bmFormats", 4, bitsOf<audio2TypeIFormats>),
    dec("bNrChannels"),
    hex("bmChannelConfig", 4, bitsOf<audio2Channels>),
    stringIndex("iChannelNames"),
};
constexpr FieldSpec audio2TypeIFields[] = {
    lengthRow,           typeRow,
    subtypeRow,          dec("bFormatType", 1, namedBy<formatTypes>),
    dec("bSubslotSize"), dec("bBitResolution"),
};
constexpr FieldSpec audio2TypeIIFields[] = {
    lengthRow,
    typeRow,
    subtypeRow,
    dec("bFormatType", 1, namedBy<formatTypes>),
    dec("wMaxBitRate", 2, explainKilobits),
    dec("wSlotsPerFrame", 2),
};
constexpr FieldSpec audio2EndpointFields[] = {
    lengthRow,
    typeRow,
    subtypeRow,
    hex("bmAttributes", 1, bitsOf<audio2EndpointAttributesBits>),
    hex("bmControls", 1, explainAudio2EndpointControls),
    dec("bLockDelayUnits", 1, namedBy<lockDelayUnits>),
    dec("wLockDelay", 2),
};

constexpr ClassDescriptorKind audio1ControlKinds[] = {
    {classInterfaceType, 0x01, "Audio Control Header", audio1HeaderFields},
    {classInterfaceType, 0x02, "Audio Control Input Terminal", audio1InputTerminalFields},
    {classInterfaceType, 0x03, "Audio Control Output Terminal", audio1OutputTerminalFields},
    {classInterfaceType, 0x04, "Audio Control Mixer Unit", audio1MixerFields},
    {classInterfaceType, 0x05, "Audio Control Selector Unit", audio1SelectorFields},
    {classInterfaceType, 0x06, "Audio Control Feature Unit", audio1FeatureFields},
    {classInterfaceType, 0x07, "Audio Control Processing Unit", audio1ProcessingFields},
    {classInterfaceType, 0x08, "Audio Control Extension Unit", audio1ExtensionFields},
};

constexpr ClassDescriptorKind audio1StreamingKinds[] = {
    {classInterfaceType, 0x01, "Audio Streaming General", audio1GeneralFields},
    {classInterfaceType, 0x02, "Audio Streaming Format Type I", audio1TypeIFields, 3, "\x01"sv},
    {classInterfaceType, 0x02, "Audio Streaming Format Type II", audio1TypeIIFields, 3, "\x02"sv},
    {classInterfaceType, 0x02, "Audio Streaming Format Type III", audio1TypeIFields, 3, "\x03"sv},
    {classInterfaceType, 0x03, "Audio Streaming Format Specific", audio1MpegFields, 3, "\x01\x10"sv},
    {classInterfaceType, 0x03, "Audio Streaming Format Specific", audio1Ac3Fields, 3, "\x02\x10"sv},
    {classEndpointType, 0x01, "Audio Streaming Endpoint", audio1EndpointFields},
};

constexpr ClassDescriptorKind audio2ControlKinds[] = {
    {classInterfaceType, 0x01, "Audio Control Header", audio2HeaderFields},
    {classInterfaceType, 0x02, "Audio Control Input Terminal", audio2InputTerminalFields},
    {classInterfaceType, 0x03, "Audio Control Output Terminal", audio2OutputTerminalFields},
    {classInterfaceType, 0x04, "Audio Control Mixer Unit", audio2MixerFields},
    {classInterfaceType, 0x05, "Audio Control Selector Unit", audio2SelectorFields},
    {classInterfaceType, 0x06, "Audio Control Feature Unit", audio2FeatureFields},
    {classInterfaceType, 0x07, "Audio Control Effect Unit", audio2EffectFields},
    {classInterfaceType, 0x08, "Audio Control Processing Unit", audio2ProcessingFields},
    {classInterfaceType, 0x09, "Audio Control Extension Unit", audio2ExtensionFields},
    {classInterfaceType, 0x0A, "Audio Control Clock Source", audio2ClockSourceFields},
    {classInterfaceType, 0x0B, "Audio Control Clock Selector", audio2ClockSelectorFields},
    {classInterfaceType, 0x0C, "Audio Control Clock Multiplier", audio2ClockMultiplierFields},
    {classInterfaceType, 0x0D, "Audio Control Sample Rate Converter", audio2SampleRateConverterFields},
};

constexpr ClassDescriptorKind audio2StreamingKinds[] = {
    {classInterfaceType, 0x01, "Audio Streaming General", audio2GeneralFields},
    {classInterfaceType, 0x02, "Audio Streaming Format Type I", audio2TypeIFields, 3, "\x01"sv},
    {classInterfaceType, 0x02, "Audio Streaming Format Type II", audio2TypeIIFields, 3, "\x02"sv},
    {classInterfaceType, 0x02, "Audio Streaming Format Type III", audio2TypeIFields, 3, "\x03"sv},
    {classEndpointType, 0x01, "Audio Streaming Endpoint", audio2EndpointFields},
};

// MIDI 1.0 6.1.2 and 6.2.2.
constexpr NamedValue jackTypes[] = {{1, "Embedded"}, {2, "External"}};

constexpr FieldSpec midiHeaderFields[] = {
    lengthRow, typeRow, subtypeRow, bcd("bcdMSC"), hex("wTotalLength", 2, explainBytes),
};
constexpr FieldSpec midiInJackFields[] = {
    lengthRow, typeRow, subtypeRow, dec("bJackType", 1, namedBy<jackTypes>), dec("bJackID"), stringIndex("iJack"),
};
constexpr FieldSpec midiOutJackFields[] = {
    lengthRow,
    typeRow,
    subtypeRow,
    dec("bJackType", 1, namedBy<jackTypes>),
    dec("bJackID"),
    dec("bNrInputPins"),
    countedBy(dec("baSourceID"), "bNrInputPins", 0, 2),
    dec("BaSourcePin"),
    stringIndex("iJack"),
};
constexpr FieldSpec midiElementFields[] = {
    lengthRow,
    typeRow,
    subtypeRow,
    dec("bElementID"),
    dec("bNrInputPins"),
    countedBy(dec("baSourceID"), "bNrInputPins", 0, 2),
    dec("BaSourcePin"),
    dec("bNrOutputPins"),
    dec("bInTerminalLink"),
    dec("bOutTerminalLink"),
    dec("bElCapsSize"),
    sizedBy(hex("bmElementCaps"), "bElCapsSize"),
    stringIndex("iElement"),
};
constexpr FieldSpec midiEndpointFields[] = {
    lengthRow, typeRow, subtypeRow, dec("bNumEmbMIDIJack"), countedBy(dec("baAssocJackID"), "bNumEmbMIDIJack"),
};

constexpr ClassDescriptorKind midiKinds[] = {
    {classInterfaceType, 0x01, "MIDI Streaming Header", midiHeaderFields},
    {classInterfaceType, 0x02, "MIDI Streaming In Jack", midiInJackFields},
    {classInterfaceType, 0x03, "MIDI Streaming Out Jack", midiOutJackFields},
    {classInterfaceType, 0x04, "MIDI Streaming Element", midiElementFields},
    {classEndpointType, 0x01, "MIDI Streaming Endpoint", midiEndpointFields},
};

}  // namespace

// The interface protocol names the version: 0x20 for Audio 2.0; Audio 3.0
// (0x30) is not decoded. Audio 1.0 leaves the protocol unused, so any other
// value is 1.0, as the kernel's driver reads it (QEMU's device says 0x04).
std::span<const ClassDescriptorKind> audioKinds(const DecodeState& state) {
    const bool audio2 = state.interfaceProtocol == 0x20;
    const bool audio1 = !audio2 && state.interfaceProtocol != 0x30;
    switch (state.interfaceSubClass) {
        case 0x01:
            return audio1 ? audio1ControlKinds : audio2 ? audio2ControlKinds : std::span<const ClassDescriptorKind>();
        case 0x02:
            return audio1   ? audio1StreamingKinds
                   : audio2 ? audio2StreamingKinds
                            : std::span<const ClassDescriptorKind>();
        case 0x03:
            return midiKinds;
        default:
            return {};
    }
}
