// The decoded view against hand-made descriptor sets, their expected fields
// worked out from the class documents: the classes no QEMU device has, BOS
// capabilities, hubs and port status, HID report items; each also truncated
// and over-long.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "descriptors/decoding/DecodedDescriptors.h"
#include "fake/FakePlatform.h"
#include "lookup/UsbIdDatabase.h"

namespace {

// The names the cases below expect, in the ID list's own format.
const char* const testIdList =
    "1234  Test Vendor\n"
    "\t5678  Test Product\n"
    "C 01  Audio\n\t01  Control Device\n"
    "C 03  Human Interface Device\n\t01  Boot Interface Subclass\n\t\t02  Mouse\n"
    "C fe  Application Specific Interface\n"
    "AT 0101  USB Streaming\n"
    "AT 0201  Microphone\n"
    "AT 0301  Speaker\n"
    "VT 0201  Camera Sensor\n"
    "HID 22  Report\n"
    "R 04  Usage Page\nR 08  Usage\nR 14  Logical Minimum\nR 18  Usage Minimum\nR 24  Logical Maximum\n"
    "R 28  Usage Maximum\nR 64  Unit\nR 74  Report Size\nR 80  Input\nR 94  Report Count\nR a0  Collection\n"
    "R a4  Push\nR b4  Pop\nR c0  End Collection\n"
    "HUT 01  Generic Desktop Controls\n\t001  Pointer\n\t002  Mouse\n\t030  Direction-X\n"
    "HUT 09  Buttons\n\t001  Button 1 (Primary)\n"
    "HCC 00  Not supported\n";

class Decoding : public ::testing::Test {
protected:
    void SetUp() override {
        useFreshFakePlatform();
        forgetUsbIdDatabase();
        fakeWorld.idFileBytes = testIdList;
    }
    void TearDown() override { forgetUsbIdDatabase(); }
};

std::string bytesOf(std::string_view hex) {
    std::string bytes;
    std::string digits;
    for (const char c : hex) {
        if (c == ' ') continue;
        digits += c;
        if (digits.size() == 2) {
            bytes += static_cast<char>(std::stoi(digits, nullptr, 16));
            digits.clear();
        }
    }
    return bytes;
}

const DecodedDescriptor* findType(const std::vector<DecodedDescriptor>& list, std::string_view type) {
    for (const DecodedDescriptor& descriptor : list) {
        if (descriptor.type == type) return &descriptor;
        if (const DecodedDescriptor* found = findType(descriptor.children, type)) return found;
    }
    return nullptr;
}

const DecodedField* findField(const DecodedDescriptor& descriptor, std::string_view name) {
    for (const DecodedField& field : descriptor.fields) {
        if (field.name == name) return &field;
    }
    return nullptr;
}

const std::string deviceHex = "12 01 00 02 00 00 00 40 34 12 78 56 00 01 01 02 03 01";

// A device with one configuration of one interface of the class given, the
// descriptor under test after the interface descriptor.
std::string inInterface(std::uint8_t cls, std::uint8_t sub, std::uint8_t proto, const std::string& descriptor) {
    const std::size_t total = 18 + descriptor.size();
    std::string set = bytesOf(deviceHex);
    set += bytesOf("09 02");
    set += static_cast<char>(total & 0xFF);
    set += static_cast<char>(total >> 8);
    set += bytesOf("01 01 00 80 32 09 04 00 00 00");
    set += static_cast<char>(cls);
    set += static_cast<char>(sub);
    set += static_cast<char>(proto);
    set += '\0';
    return set + descriptor;
}

// A BOS block holding the one capability given.
std::string inBos(const std::string& capability) {
    const std::size_t total = 5 + capability.size();
    std::string bos = bytesOf("05 0f");
    bos += static_cast<char>(total & 0xFF);
    bos += static_cast<char>(total >> 8);
    bos += '\x01';
    return bos + capability;
}

DeviceDescriptorBytes withDescriptors(std::string descriptors) {
    DeviceDescriptorBytes bytes;
    bytes.descriptors = std::move(descriptors);
    return bytes;
}

enum class Where : std::uint8_t { interface, bos, hub, superSpeedHub };

struct Expected {
    std::string_view name;
    std::uint64_t value;
    std::string_view meaning = {};  // checked when given
    std::string_view text = {};     // checked when given, instead of the value
};

struct ClassCase {
    std::string_view label;
    Where where;
    std::uint8_t cls, sub, proto;
    std::string_view hex;
    std::string_view type;
    std::vector<Expected> expected;
    bool grows = false;  // a repeat to bLength's end: more bytes are more elements, not surplus
};

DeviceDescriptorBytes placed(const ClassCase& c, const std::string& descriptor) {
    DeviceDescriptorBytes bytes;
    bytes.strings[4] = "525400123456";
    switch (c.where) {
        case Where::interface: bytes.descriptors = inInterface(c.cls, c.sub, c.proto, descriptor); break;
        case Where::bos:
            bytes.descriptors = bytesOf(deviceHex);
            bytes.bos = inBos(descriptor);
            break;
        case Where::hub:
        case Where::superSpeedHub:
            bytes.descriptors = bytesOf(deviceHex);
            bytes.hubDescriptor = descriptor;
            bytes.superSpeedHub = c.where == Where::superSpeedHub;
            break;
    }
    return bytes;
}

const std::vector<ClassCase>& classCases() {
    static const std::vector<ClassCase> cases = {
        // Video 1.5 (class 0x0e): control interface.
        {"uvc header", Where::interface, 0x0e, 0x01, 0x00, "0d 24 01 50 01 4d 00 80 8d 5b 00 01 01",
         "Video Control Header",
         {{"bcdUVC", 0x0150}, {"wTotalLength", 77}, {"dwClockFrequency", 6000000, "6000000 Hz"},
          {"bInCollection", 1}, {"baInterfaceNr(1)", 1}}},
        {"uvc camera terminal", Where::interface, 0x0e, 0x01, 0x00,
         "12 24 02 01 01 02 00 00 00 00 00 00 00 00 03 0a 00 00", "Video Control Camera Terminal",
         {{"wTerminalType", 0x0201, "Camera Sensor"}, {"bControlSize", 3},
          {"bmControls", 0x0a, "Auto-Exposure Mode, Exposure Time (Absolute)"}}},
        {"uvc processing unit", Where::interface, 0x0e, 0x01, 0x00, "0c 24 05 02 01 00 40 02 0f 00 00 01",
         "Video Control Processing Unit",
         {{"wMaxMultiplier", 0x4000}, {"bmControls", 0x0f, "Brightness, Contrast, Hue, Saturation"},
          {"bmVideoStandards", 1, "None"}}},
        {"uvc extension unit", Where::interface, 0x0e, 0x01, 0x00,
         "1b 24 06 03 00 11 22 33 44 55 66 77 88 99 aa bb cc dd ee ff 04 01 02 02 ff 00 00",
         "Video Control Extension Unit",
         {{"guidExtensionCode", 0, {}, "33221100-5544-7766-8899-aabbccddeeff"}, {"bNumControls", 4},
          {"baSourceID(1)", 2}, {"bmControls", 0x00ff}}},
        {"uvc interrupt endpoint", Where::interface, 0x0e, 0x01, 0x00, "05 25 03 40 00",
         "Video Control Interrupt Endpoint", {{"wMaxTransferSize", 64}}},
        // Video 1.5: streaming interface.
        {"uvc input header", Where::interface, 0x0e, 0x02, 0x00, "0e 24 01 01 47 00 81 00 03 00 00 00 01 00",
         "Video Streaming Input Header",
         {{"bNumFormats", 1}, {"wTotalLength", 71}, {"bEndpointAddress", 0x81, "EP 1 IN"}, {"bTerminalLink", 3},
          {"bmaControls(1)", 0}}},
        {"uvc uncompressed format", Where::interface, 0x0e, 0x02, 0x00,
         "1b 24 04 01 01 59 55 59 32 00 00 10 00 80 00 00 aa 00 38 9b 71 10 01 00 00 00 00",
         "Video Streaming Uncompressed Format",
         {{"guidFormat", 0, "YUY2", "32595559-0000-0010-8000-00aa00389b71"}, {"bBitsPerPixel", 16}}},
        {"uvc frame, two intervals", Where::interface, 0x0e, 0x02, 0x00,
         "22 24 05 01 00 80 02 e0 01 00 00 77 01 00 00 ca 08 00 60 09 00 15 16 05 00 02 15 16 05 00 2a 2c 0a 00",
         "Video Streaming Uncompressed Frame",
         {{"wWidth", 640}, {"wHeight", 480}, {"dwMinBitRate", 24576000}, {"dwMaxVideoFrameBufferSize", 614400},
          {"bFrameIntervalType", 2}, {"dwFrameInterval(1)", 333333, "33.3333 ms (30.00 frames/s)"},
          {"dwFrameInterval(2)", 666666}}},
        {"uvc frame, interval range", Where::interface, 0x0e, 0x02, 0x00,
         "26 24 07 01 00 80 02 e0 01 00 00 77 01 00 00 ca 08 00 60 09 00 15 16 05 00 00 15 16 05 00 2a 2c 0a 00 "
         "15 16 05 00",
         "Video Streaming MJPEG Frame",
         {{"dwMinFrameInterval", 333333}, {"dwMaxFrameInterval", 666666}, {"dwFrameIntervalStep", 333333}}},
        {"uvc mjpeg format", Where::interface, 0x0e, 0x02, 0x00, "0b 24 06 01 01 01 01 00 00 00 00",
         "Video Streaming MJPEG Format", {{"bmFlags", 1, "Fixed size samples"}, {"bDefaultFrameIndex", 1}}},
        {"uvc color matching", Where::interface, 0x0e, 0x02, 0x00, "06 24 0d 01 01 04",
         "Video Streaming Color Matching",
         {{"bColorPrimaries", 1, "BT.709, sRGB"}, {"bMatrixCoefficients", 4, "SMPTE 170M (BT.601)"}}},
        // Audio 2.0 (interface protocol 0x20).
        {"uac2 header", Where::interface, 0x01, 0x01, 0x20, "09 24 01 00 02 08 40 00 00", "Audio Control Header",
         {{"bcdADC", 0x0200}, {"bCategory", 8, "I/O box"}, {"wTotalLength", 64}}},
        {"uac2 clock source", Where::interface, 0x01, 0x01, 0x20, "08 24 0a 29 03 07 00 00",
         "Audio Control Clock Source",
         {{"bClockID", 41}, {"bmAttributes", 3, "Internal programmable clock"},
          {"bmControls", 7, "Clock Frequency read/write, Clock Validity read-only"}}},
        {"uac2 clock selector", Where::interface, 0x01, 0x01, 0x20, "09 24 0b 28 02 29 2a 03 00",
         "Audio Control Clock Selector",
         {{"baCSourceID(1)", 41}, {"baCSourceID(2)", 42}, {"bmControls", 3, "Clock Selector read/write"}}},
        {"uac2 input terminal", Where::interface, 0x01, 0x01, 0x20,
         "11 24 02 02 01 01 00 29 02 03 00 00 00 00 00 00 00", "Audio Control Input Terminal",
         {{"wTerminalType", 0x0101, "USB Streaming"}, {"bCSourceID", 41}, {"bNrChannels", 2},
          {"bmChannelConfig", 3, "Front Left (FL), Front Right (FR)"}}},
        {"uac2 output terminal", Where::interface, 0x01, 0x01, 0x20, "0c 24 03 06 01 03 00 05 29 00 00 00",
         "Audio Control Output Terminal", {{"wTerminalType", 0x0301, "Speaker"}, {"bSourceID", 5}}},
        {"uac2 feature unit", Where::interface, 0x01, 0x01, 0x20,
         "12 24 06 05 02 0f 00 00 00 00 00 00 00 00 00 00 00 00", "Audio Control Feature Unit",
         {{"bmaControls(0)", 0x0f, "Mute read/write, Volume read/write"}, {"bmaControls(2)", 0}, {"iFeature", 0}},
         true},
        {"uac2 streaming general", Where::interface, 0x01, 0x02, 0x20, "10 24 01 02 00 01 01 00 00 00 02 03 00 00 00 00",
         "Audio Streaming General", {{"bTerminalLink", 2}, {"bmFormats", 1, "PCM"}, {"bNrChannels", 2}}},
        {"uac2 format type I", Where::interface, 0x01, 0x02, 0x20, "06 24 02 01 02 10",
         "Audio Streaming Format Type I", {{"bSubslotSize", 2}, {"bBitResolution", 16}}},
        {"uac2 streaming endpoint", Where::interface, 0x01, 0x02, 0x20, "08 25 01 00 00 01 08 00",
         "Audio Streaming Endpoint", {{"bLockDelayUnits", 1, "Milliseconds"}, {"wLockDelay", 8}}},
        // Audio 1.0.
        {"uac1 header", Where::interface, 0x01, 0x01, 0x00, "0a 24 01 00 01 28 00 02 01 02", "Audio Control Header",
         {{"bcdADC", 0x0100}, {"bInCollection", 2}, {"baInterfaceNr(1)", 1}, {"baInterfaceNr(2)", 2}}},
        {"uac1 input terminal", Where::interface, 0x01, 0x01, 0x00, "0c 24 02 01 01 02 00 01 00 00 00 00",
         "Audio Control Input Terminal", {{"wTerminalType", 0x0201, "Microphone"}, {"bNrChannels", 1}}},
        {"uac1 feature unit", Where::interface, 0x01, 0x01, 0x00, "09 24 06 02 01 01 01 02 00",
         "Audio Control Feature Unit", {{"bmaControls(0)", 1, "Mute"}, {"bmaControls(1)", 2, "Volume"}}, true},
        // A protocol Audio 1.0 does not use (QEMU's 0x04) is still 1.0.
        {"uac1 feature unit, stray protocol", Where::interface, 0x01, 0x01, 0x04,
         "0d 24 06 02 01 02 01 00 02 00 02 00 07", "Audio Control Feature Unit",
         {{"bControlSize", 2}, {"bmaControls(0)", 1, "Mute"}, {"bmaControls(2)", 2, "Volume"}, {"iFeature", 7}},
         true},
        {"uac1 format type I, two rates", Where::interface, 0x01, 0x02, 0x00, "0e 24 02 01 02 02 10 02 44 ac 00 80 bb 00",
         "Audio Streaming Format Type I",
         {{"bNrChannels", 2}, {"bSamFreqType", 2}, {"tSamFreq(1)", 44100, "44100 Hz"}, {"tSamFreq(2)", 48000}}},
        {"uac1 format type I, rate range", Where::interface, 0x01, 0x02, 0x00,
         "0e 24 02 01 01 02 10 00 40 1f 00 80 bb 00", "Audio Streaming Format Type I",
         {{"tLowerSamFreq", 8000}, {"tUpperSamFreq", 48000}}},
        {"uac1 streaming general", Where::interface, 0x01, 0x02, 0x00, "07 24 01 01 01 01 00", "Audio Streaming General",
         {{"bDelay", 1}, {"wFormatTag", 1, "PCM"}}},
        {"uac1 streaming endpoint", Where::interface, 0x01, 0x02, 0x00, "07 25 01 01 00 00 00",
         "Audio Streaming Endpoint", {{"bmAttributes", 1, "Sampling Frequency"}}},
        // MIDI Streaming 1.0.
        {"midi header", Where::interface, 0x01, 0x03, 0x00, "07 24 01 00 01 41 00", "MIDI Streaming Header",
         {{"bcdMSC", 0x0100}, {"wTotalLength", 65}}},
        {"midi in jack", Where::interface, 0x01, 0x03, 0x00, "06 24 02 01 01 00", "MIDI Streaming In Jack",
         {{"bJackType", 1, "Embedded"}, {"bJackID", 1}}},
        {"midi out jack", Where::interface, 0x01, 0x03, 0x00, "09 24 03 02 04 01 01 01 00", "MIDI Streaming Out Jack",
         {{"bJackType", 2, "External"}, {"bNrInputPins", 1}, {"baSourceID(1)", 1}, {"BaSourcePin(1)", 1}}},
        {"midi endpoint", Where::interface, 0x01, 0x03, 0x00, "05 25 01 01 01", "MIDI Streaming Endpoint",
         {{"bNumEmbMIDIJack", 1}, {"baAssocJackID(1)", 1}}},
        // Firmware upgrade, printer, smart card, communications.
        {"dfu functional", Where::interface, 0xfe, 0x01, 0x02, "09 21 0b ff 00 00 04 1a 01", "DFU Functional",
         {{"bmAttributes", 0x0b, "bitCanDnload, bitCanUpload, bitWillDetach"}, {"wDetachTimeOut", 255, "255 ms"},
          {"wTransferSize", 1024}, {"bcdDFUVersion", 0x011a}}},
        {"ipp printer", Where::interface, 0x07, 0x01, 0x04, "0a 21 01 01 00 06 11 00 05 06", "IPP Printer",
         {{"bCapabilitiesType", 0},
          {"bmCapabilities", 0x11, "Print, Any HTTP/1.1 over USB, No authentication"},
          {"iIPPVersionsSupported", 5}}},
        {"ccid", Where::interface, 0x0b, 0x00, 0x00,
         "36 21 10 01 00 07 03 00 00 00 a0 0f 00 00 a0 0f 00 00 00 80 25 00 00 80 25 00 00 00 fe 00 00 00 00 00 00 00 "
         "00 00 00 00 ba 04 04 00 0f 01 00 00 00 00 00 00 00 01",
         "CCID",
         {{"bcdCCID", 0x0110}, {"bVoltageSupport", 7, "5.0 V, 3.0 V, 1.8 V"}, {"dwProtocols", 3, "T=0, T=1"},
          {"dwDefaultClock", 4000, "4000 kHz"}, {"dwDataRate", 9600}, {"dwMaxIFSD", 254}, {"dwFeatures", 0x000404ba},
          {"dwMaxCCIDMessageLength", 271}, {"bMaxCCIDBusySlots", 1}}},
        {"cdc header", Where::interface, 0x02, 0x02, 0x01, "05 24 00 10 01", "CDC Header", {{"bcdCDC", 0x0110}}},
        {"cdc call management", Where::interface, 0x02, 0x02, 0x01, "05 24 01 03 01", "CDC Call Management",
         {{"bmCapabilities", 3}, {"bDataInterface", 1}}},
        {"cdc acm", Where::interface, 0x02, 0x02, 0x01, "04 24 02 06", "CDC Abstract Control Management",
         {{"bmCapabilities", 6, "Line coding, control line state and serial state requests, Send_Break request"}}},
        {"cdc union", Where::interface, 0x02, 0x02, 0x01, "05 24 06 00 01", "CDC Union",
         {{"bControlInterface", 0}, {"bSubordinateInterface(0)", 1}}, true},
        {"cdc ethernet", Where::interface, 0x02, 0x06, 0x00, "0d 24 0f 04 00 00 00 00 ea 05 00 00 00",
         "CDC Ethernet Networking",
         {{"iMACAddress", 4, {}, {}}, {"wMaxSegmentSize", 1514}, {"wNumberMCFilters", 0, "0 filters, perfect"}}},
        {"cdc ncm", Where::interface, 0x02, 0x0d, 0x00, "06 24 1a 00 01 23", "CDC NCM",
         {{"bcdNcmVersion", 0x0100},
          {"bmNetworkCapabilities", 0x23, "SetEthernetPacketFilter, Get/SetNetAddress, 8-byte GetNtbInputSize"}}},
        {"cdc mbim", Where::interface, 0x02, 0x0e, 0x00, "0c 24 1b 00 01 00 10 10 80 dc 05 20", "CDC MBIM",
         {{"bcdMBIMVersion", 0x0100}, {"wMaxControlMessage", 4096}, {"bNumberFilters", 16}, {"bMaxFilterSize", 128},
          {"wMaxSegmentSize", 1500}, {"bmNetworkCapabilities", 0x20, "8-byte GetNtbInputSize"}}},
        {"cdc mbim extended", Where::interface, 0x02, 0x0e, 0x00, "08 24 1c 00 01 40 dc 05", "CDC MBIM Extended",
         {{"bcdMBIMExtendedVersion", 0x0100}, {"bMaxOutstandingCommandMessages", 64}, {"wMTU", 1500}}},
        // BOS capabilities.
        {"usb 2.0 extension", Where::bos, 0, 0, 0, "07 10 02 1e f4 00 00", "USB 2.0 Extension",
         {{"bmAttributes", 0xf41e,
           "LPM, BESL and alternate HIRD, Baseline BESL 4 (400 us), Deep BESL 15 (10000 us)"}}},
        {"superspeed", Where::bos, 0, 0, 0, "0a 10 03 00 0e 00 01 0a ff 07", "SuperSpeed USB",
         {{"wSpeedsSupported", 0x0e, "Full speed (12 Mb/s), High speed (480 Mb/s), SuperSpeed (5 Gb/s)"},
          {"bFunctionalitySupport", 1, "fully functional from Full speed on"}, {"bU1DevExitLat", 10, "10 us"},
          {"wU2DevExitLat", 2047, "2047 us"}}},
        {"superspeedplus", Where::bos, 0, 0, 0, "14 10 0a 00 21 00 00 00 00 11 00 00 30 40 0a 00 b0 40 0a 00",
         "SuperSpeedPlus USB",
         {{"bmAttributes", 0x21, "Sublink speed attributes 2, Sublink speed IDs 2"},
          {"wFunctionalitySupport", 0x1100, "Minimum functional speed ID 0, Minimum RX lanes 1, Minimum TX lanes 1"},
          {"bmSublinkSpeedAttr(0)", 0x000a4030, "Speed ID 0, 10 Gb/s, Symmetric RX, SuperSpeedPlus"},
          {"bmSublinkSpeedAttr(1)", 0x000a40b0, "Speed ID 0, 10 Gb/s, Symmetric TX, SuperSpeedPlus"}},
         true},
        {"container id", Where::bos, 0, 0, 0, "14 10 04 00 00 01 02 03 04 05 06 07 08 09 0a 0b 0c 0d 0e 0f",
         "Container ID", {{"ContainerID", 0, {}, "03020100-0504-0706-0809-0a0b0c0d0e0f"}}},
        {"webusb", Where::bos, 0, 0, 0, "18 10 05 00 38 b6 08 34 a9 09 a0 47 8b fd a0 76 88 15 b6 65 00 01 01 01",
         "WebUSB Platform",
         {{"PlatformCapabilityUUID", 0, {}, "3408b638-09a9-47a0-8bfd-a0768815b665"}, {"bcdVersion", 0x0100},
          {"bVendorCode", 1}, {"iLandingPage", 1}}},
        {"microsoft os 2.0", Where::bos, 0, 0, 0,
         "1c 10 05 00 df 60 dd d8 89 45 c7 4c 9c d2 65 9d 9e 64 8a 9f 00 00 03 06 b2 00 01 00",
         "Microsoft OS 2.0 Platform",
         {{"PlatformCapabilityUUID", 0, {}, "d8dd60df-4589-4cc7-9cd2-659d9e648a9f"},
          {"dwWindowsVersion(1)", 0x06030000, "Windows 8.1"}, {"wMSOSDescriptorSetTotalLength(1)", 178},
          {"bMS_VendorCode(1)", 1}},
         true},
        {"billboard", Where::bos, 0, 0, 0,
         "30 10 0d 00 01 00 00 80 03 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 "
         "00 00 00 00 00 21 01 00 00 01 ff 00 00",
         "Billboard",
         {{"bNumberOfAlternateModes", 1}, {"VCONNPower", 0x8000, "VCONN power not required"},
          {"bmConfigured", 0, "Mode 0 configured"}, {"bcdVersion", 0x0121}, {"wSVID(0)", 0xff01},
          {"bAlternateMode(0)", 0}}},
        // Hubs.
        {"usb 2.0 hub", Where::hub, 0, 0, 0, "09 29 04 e9 00 32 64 04 ff", "Hub",
         {{"bNbrPorts", 4},
          {"wHubCharacteristics", 0xe9,
           "Per-port power switching, Per-port overcurrent protection, TT think time 32 FS bit times, Port indicators"},
          {"bPwrOn2PwrGood", 50, "100 ms"}, {"bHubContrCurrent", 100, "100 mA"},
          {"DeviceRemovable", 0x04, "Port 2 removable"}, {"PortPwrCtrlMask", 0xff}}},
        {"superspeed hub", Where::superSpeedHub, 0, 0, 0, "0c 2a 04 09 00 64 20 04 20 00 02 00", "SuperSpeed Hub",
         {{"wHubCharacteristics", 0x09, "Per-port power switching, Per-port overcurrent protection"},
          {"bHubContrCurrent", 32, "128 mA"}, {"bHubHdrDecLat", 4, "0.4 us"}, {"wHubDelay", 32, "32 ns"},
          {"DeviceRemovable", 0x02, "Port 1 removable"}}},
    };
    return cases;
}

void expectFields(const DecodedDescriptor& decoded, const std::vector<Expected>& expected) {
    for (const Expected& want : expected) {
        const DecodedField* field = findField(decoded, want.name);
        ASSERT_NE(field, nullptr) << want.name;
        if (!want.text.empty()) {
            EXPECT_EQ(field->text, want.text) << want.name;
        } else {
            EXPECT_EQ(field->number, want.value) << want.name;
        }
        if (!want.meaning.empty()) {
            EXPECT_EQ(field->meaning, want.meaning) << want.name;
        }
    }
}

// Whether got begins with fields of whole, the same in name and value, and
// at least fewerBy fewer; the bytes of a field cut short follow as "undecoded".
void expectPrefix(const DecodedDescriptor& got, const DecodedDescriptor& whole, std::size_t fewerBy) {
    std::size_t decoded = got.fields.size();
    if (decoded > 0 && got.fields.back().name == "undecoded") --decoded;
    ASSERT_LE(decoded + fewerBy, whole.fields.size());
    for (std::size_t i = 0; i < decoded; ++i) {
        EXPECT_EQ(got.fields[i].name, whole.fields[i].name);
        EXPECT_EQ(got.fields[i].number, whole.fields[i].number) << got.fields[i].name;
        EXPECT_EQ(got.fields[i].text, whole.fields[i].text) << got.fields[i].name;
    }
}

TEST_F(Decoding, ClassDescriptorsDecodeAsTheirDocumentsLayThemOut) {
    for (const ClassCase& c : classCases()) {
        SCOPED_TRACE(std::string(c.label));
        const auto decoded = decodeDeviceDescriptors(placed(c, bytesOf(c.hex)));
        const DecodedDescriptor* found = findType(decoded, c.type);
        ASSERT_NE(found, nullptr) << decodedDescriptorsText(decoded);
        EXPECT_EQ(found->note, "");
        expectFields(*found, c.expected);
    }
}

// The last byte missing: every field before it, and a note naming the
// descriptor, where it stopped, its bLength and the bytes there were.
TEST_F(Decoding, TruncatedDescriptorsDecodeWhatFitsAndSayWhereTheyStopped) {
    for (const ClassCase& c : classCases()) {
        SCOPED_TRACE(std::string(c.label));
        const std::string whole = bytesOf(c.hex);
        const auto full = decodeDeviceDescriptors(placed(c, whole));
        const auto cut = decodeDeviceDescriptors(placed(c, whole.substr(0, whole.size() - 1)));
        const DecodedDescriptor* found = findType(cut, c.type);
        ASSERT_NE(found, nullptr) << decodedDescriptorsText(cut);
        const std::string there = "bLength " + std::to_string(whole.size()) + ", " +
                                  std::to_string(whole.size() - 1) + " bytes there";
        EXPECT_NE(found->note.find(std::string(c.type) + " stopped at "), std::string::npos) << found->note;
        EXPECT_NE(found->note.find(there), std::string::npos) << found->note;
        expectPrefix(*found, *findType(full, c.type), 1);
    }
}

// Three bytes more in bLength: every field still there, the bytes kept as
// surplus, or as further elements where bLength counts them.
TEST_F(Decoding, OverlongDescriptorsKeepTheirSurplusBytes) {
    for (const ClassCase& c : classCases()) {
        SCOPED_TRACE(std::string(c.label));
        const std::string whole = bytesOf(c.hex);
        std::string longer = whole + bytesOf("a1 b2 c3");
        longer[0] = static_cast<char>(longer.size());
        const auto full = decodeDeviceDescriptors(placed(c, whole));
        const auto decoded = decodeDeviceDescriptors(placed(c, longer));
        const DecodedDescriptor* found = findType(decoded, c.type);
        ASSERT_NE(found, nullptr);
        const DecodedDescriptor& reference = *findType(full, c.type);
        const DecodedField* surplus = findField(*found, "surplus");
        if (c.grows) {
            EXPECT_GT(found->fields.size(), reference.fields.size());
            continue;
        }
        ASSERT_NE(surplus, nullptr) << decodedDescriptorsText(decoded);
        EXPECT_EQ(surplus->text.substr(surplus->text.size() - 8), "a1 b2 c3");
        EXPECT_NE(found->note.find("past the known fields"), std::string::npos) << found->note;
        for (std::size_t i = 1; i < reference.fields.size(); ++i) {
            EXPECT_EQ(found->fields[i].name, reference.fields[i].name);
            EXPECT_EQ(found->fields[i].number, reference.fields[i].number) << reference.fields[i].name;
        }
    }
}

TEST_F(Decoding, ShortFormsTheDocumentsAllowAreNotTruncations) {
    // UVC 1.0's processing unit (no bmVideoStandards), DFU 1.0 (no bcdDFUVersion), OTG 1.3 (no bcdOTG).
    const auto video = decodeDeviceDescriptors(withDescriptors(inInterface(0x0e, 1, 0, bytesOf("0b 24 05 02 01 00 40 02 0f 00 00"))));
    EXPECT_EQ(findType(video, "Video Control Processing Unit")->note, "");
    EXPECT_EQ(findField(*findType(video, "Video Control Processing Unit"), "bmVideoStandards"), nullptr);
    const auto dfu = decodeDeviceDescriptors(withDescriptors(inInterface(0xfe, 1, 2, bytesOf("07 21 0b ff 00 00 04"))));
    EXPECT_EQ(findType(dfu, "DFU Functional")->note, "");
    DeviceDescriptorBytes otg;
    otg.otg = bytesOf("03 09 03");
    const auto decoded = decodeDeviceDescriptors(otg);
    EXPECT_EQ(findType(decoded, "OTG")->note, "");
    EXPECT_EQ(findField(*findType(decoded, "OTG"), "bmAttributes")->meaning, "SRP support, HNP support");
}

TEST_F(Decoding, TheEnclosingInterfaceDecidesWhatAClassDescriptorIs) {
    // Type 0x21 is the HID descriptor in a HID interface, the CCID descriptor in a smart card one.
    const std::string hid = bytesOf("09 21 11 01 00 01 22 34 00");
    EXPECT_NE(findType(decodeDeviceDescriptors(withDescriptors(inInterface(0x03, 1, 2, hid))), "HID"), nullptr);
    const auto asCcid = decodeDeviceDescriptors(withDescriptors(inInterface(0x0b, 0, 0, hid)));
    EXPECT_EQ(findType(asCcid, "HID"), nullptr);
    EXPECT_NE(findType(asCcid, "CCID"), nullptr);
    // Audio 3.0 is not decoded: its header is shown once, as hex.
    const auto audio3 = decodeDeviceDescriptors(withDescriptors(inInterface(0x01, 1, 0x30, bytesOf("0a 24 01 00 01 28 00 02 01 02"))));
    const DecodedDescriptor* unknown = findType(audio3, "Class-Specific Interface");
    ASSERT_NE(unknown, nullptr);
    ASSERT_EQ(unknown->fields.size(), 3u);
    EXPECT_EQ(unknown->fields[2].name, "data");
    EXPECT_EQ(unknown->fields[2].text, "01 00 01 28 00 02 01 02");
    EXPECT_NE(unknown->note.find("not decoded"), std::string::npos);
}

TEST_F(Decoding, DescriptorsNestAsUsbNestsThem) {
    // Two configurations; an association, an interface with two alternate
    // settings, a high-bandwidth isochronous endpoint with its companions,
    // and a UAS pipe usage after its endpoint.
    const std::string set = bytesOf(
        "12 01 10 03 ef 02 01 09 34 12 78 56 00 01 01 02 03 02"
        " 09 02 41 00 02 01 00 80 32"
        " 08 0b 00 02 0e 03 00 00"
        " 09 04 00 00 00 0e 01 00 00"
        " 09 04 01 00 00 0e 02 00 00"
        " 09 04 01 01 01 0e 02 00 00"
        " 07 05 81 05 00 04 01"
        " 06 30 0f 82 00 30"
        " 08 31 00 00 00 00 01 00"
        " 09 02 1d 00 01 02 00 80 32"
        " 09 04 00 00 01 08 06 62 00"
        " 07 05 02 02 00 04 00"
        " 04 24 04 00");
    DeviceDescriptorBytes bytes;
    bytes.descriptors = set;
    bytes.speed = "5000";
    const auto decoded = decodeDeviceDescriptors(bytes);
    ASSERT_EQ(decoded.size(), 1u);
    const DecodedDescriptor& device = decoded[0];
    ASSERT_EQ(device.children.size(), 2u);
    const DecodedDescriptor& first = device.children[0];
    ASSERT_EQ(first.children.size(), 4u);
    EXPECT_EQ(first.children[0].type, "Interface Association");
    EXPECT_EQ(findField(first.children[0], "bFunctionClass")->number, 0x0eu);
    const DecodedDescriptor& alternate = first.children[3];
    EXPECT_EQ(findField(alternate, "bAlternateSetting")->number, 1u);
    ASSERT_EQ(alternate.children.size(), 1u);
    const DecodedDescriptor& endpoint = alternate.children[0];
    EXPECT_EQ(findField(endpoint, "bmAttributes")->meaning, "Isochronous, Asynchronous, Data endpoint");
    EXPECT_EQ(findField(endpoint, "bInterval")->meaning, "125 us");
    ASSERT_EQ(endpoint.children.size(), 2u);
    EXPECT_EQ(findField(endpoint.children[0], "bMaxBurst")->meaning, "16 packets a burst");
    EXPECT_EQ(findField(endpoint.children[0], "bmAttributes")->meaning,
              "Mult 2 (3 bursts an interval), SuperSpeedPlus isochronous companion follows");
    EXPECT_EQ(findField(endpoint.children[1], "dwBytesPerInterval")->number, 65536u);
    const DecodedDescriptor& second = device.children[1];
    EXPECT_EQ(findField(second, "bMaxPower")->meaning, "400 mA");  // 8 mA units at SuperSpeed
    const DecodedDescriptor& bulk = second.children[0].children[0];
    ASSERT_EQ(bulk.children.size(), 1u);
    EXPECT_EQ(bulk.children[0].type, "UAS Pipe Usage");
    EXPECT_EQ(findField(bulk.children[0], "bPipeID")->meaning, "Data-out pipe");
    EXPECT_EQ(first.note, "");
}

TEST_F(Decoding, EndpointTimingAndSizesFollowTheSpeed) {
    struct Case {
        std::string speed;
        std::string endpoint;
        std::string packetSize;
        std::string interval;
    };
    const Case cases[] = {
        {"480", "07 05 81 03 08 00 07", "8 bytes", "8 ms"},
        {"12", "07 05 81 03 08 00 0a", "8 bytes", "10 ms"},
        {"12", "07 05 81 01 c0 03 04", "960 bytes", "8 ms"},
        {"480", "07 05 81 01 00 14 01", "3 x 1024 bytes", "125 us"},
        {"480", "07 05 02 02 00 02 04", "512 bytes", "at most 1 NAK each 4 microframes"},
        {"", "07 05 81 03 08 00 07", "8 bytes", ""},  // high or full speed: the descriptors do not say
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.endpoint + " at " + c.speed);
        DeviceDescriptorBytes bytes;
        bytes.descriptors = inInterface(0xff, 0, 0, bytesOf(c.endpoint));
        bytes.speed = c.speed;
        const auto decoded = decodeDeviceDescriptors(bytes);
        const DecodedDescriptor* endpoint = findType(decoded, "Endpoint");
        ASSERT_NE(endpoint, nullptr);
        EXPECT_EQ(findField(*endpoint, "wMaxPacketSize")->meaning, c.packetSize);
        EXPECT_EQ(findField(*endpoint, "bInterval")->meaning, c.interval);
    }
}

TEST_F(Decoding, WalkNotesWhatItCouldNotWalk) {
    // wTotalLength says 40, the configuration spans 25; then a bLength of 0.
    DeviceDescriptorBytes bytes;
    bytes.descriptors = bytesOf(deviceHex + " 09 02 28 00 01 01 00 80 32 09 04 00 00 01 ff 00 00 00 07 05 81 02 40 00 00 00 05 aa");
    const auto decoded = decodeDeviceDescriptors(bytes);
    const DecodedDescriptor* configuration = findType(decoded, "Configuration");
    EXPECT_EQ(configuration->note, "wTotalLength 40, its descriptors here span 25 bytes");
    const DecodedDescriptor* rest = findType(decoded, "Unwalkable Bytes");
    ASSERT_NE(rest, nullptr);
    EXPECT_EQ(rest->fields[0].text, "00 05 aa");
    EXPECT_NE(rest->note.find("offset 43"), std::string::npos);
}

// A block holds more than its bLength: the rest is kept, even where bLength
// is too small to be one.
TEST_F(Decoding, BytesPastBLengthOfABlockAreKept) {
    struct Case {
        std::string hub;
        std::string after;
        std::string note;
    };
    const Case cases[] = {
        {"09 29 04 0a 00 0a 00 00 ff ff ff", "ff ff", "2 bytes after bLength 9 (the block held 11 bytes)"},
        {"00 29 04 0a", "04 0a", "Hub stopped at bNbrPorts (offset 2, 1 byte): bLength 0, 4 bytes there; "
                                 "2 bytes after bLength 0 (the block held 4 bytes)"},
    };
    for (const Case& c : cases) {
        DeviceDescriptorBytes bytes;
        bytes.hubDescriptor = bytesOf(c.hub);
        const auto decoded = decodeDeviceDescriptors(bytes);
        const DecodedDescriptor* hub = findType(decoded, "Hub");
        ASSERT_NE(hub, nullptr);
        EXPECT_EQ(hub->fields.back().name, "after bLength");
        EXPECT_EQ(hub->fields.back().text, c.after);
        EXPECT_EQ(hub->note, c.note);
    }
}

TEST_F(Decoding, DeviceFieldsNameWhatTheListAndTheStringsSay) {
    DeviceDescriptorBytes bytes;
    bytes.descriptors = bytesOf("12 01 00 02 00 00 00 40 34 12 78 56 00 01 01 02 00 01");
    bytes.strings = {{1, "Maker"}, {2, "Gadget \xe2\x84\xa2"}};
    bytes.deviceStatus = bytesOf("1d 00");
    bytes.deviceQualifier = bytesOf("0a 06 00 02 00 00 00 40 01 00");
    bytes.needsAccess = {"BOS", "Device Qualifier"};
    const auto decoded = decodeDeviceDescriptors(bytes);
    const DecodedDescriptor& device = decoded[0];
    EXPECT_EQ(findField(device, "idVendor")->meaning, "Test Vendor");
    EXPECT_EQ(findField(device, "idProduct")->meaning, "Test Product");
    EXPECT_EQ(findField(device, "iProduct")->text, "Gadget \xe2\x84\xa2");
    EXPECT_EQ(findField(device, "iSerialNumber")->text, "");
    EXPECT_EQ(findField(*findType(decoded, "Device Status"), "wStatus")->meaning,
              "Self-powered, U1 enabled, U2 enabled, LTM enabled");
    EXPECT_EQ(findType(decoded, "Device Qualifier")->note, "");
    EXPECT_EQ(decoded.back().note, "BOS and Device Qualifier need write access to usbfs (/dev/bus/usb)");
    bytes.needsAccess = {"String Descriptors"};
    EXPECT_EQ(decodeDeviceDescriptors(bytes).back().note, "String Descriptors need write access to usbfs (/dev/bus/usb)");
    bytes.needsAccess = {"BOS"};
    EXPECT_EQ(decodeDeviceDescriptors(bytes).back().note, "BOS needs write access to usbfs (/dev/bus/usb)");
}

TEST_F(Decoding, HubPortStatusBitsFollowTheHubKind) {
    DeviceDescriptorBytes bytes;
    bytes.hubPortStatus = {0x00100503, 0x00000100};
    const auto usb2 = decodeDeviceDescriptors(bytes);
    const DecodedDescriptor* ports = findType(usb2, "Hub Port Status");
    ASSERT_EQ(ports->fields.size(), 2u);
    EXPECT_EQ(ports->fields[0].name, "Port 1");
    EXPECT_EQ(ports->fields[0].shown, "0x0010.0503");
    EXPECT_EQ(ports->fields[0].meaning, "Connection, Enabled, Power, High-speed device, Reset done");
    bytes.hubPortStatus = {0x004102a0, 0x00000203};
    bytes.superSpeedHub = true;
    const auto superSpeed = decodeDeviceDescriptors(bytes);
    ports = findType(superSpeed, "Hub Port Status");
    EXPECT_EQ(ports->fields[0].meaning, "Power, Link state Rx.Detect, 5 Gb/s, Connection changed, Link state changed");
    EXPECT_EQ(ports->fields[1].meaning, "Connection, Enabled, Power, Link state U0, 5 Gb/s");
}

struct ReportItem {
    std::string_view name;
    std::string_view shown;
    std::string_view meaning;
    std::uint8_t depth;
};

TEST_F(Decoding, HidReportItemsAreNamedAndIndentedByCollection) {
    DeviceDescriptorBytes bytes;
    bytes.descriptors = inInterface(0x03, 1, 2, bytesOf("09 21 11 01 00 01 22 2c 00"));
    // A mouse, a four-byte usage, Push and Pop, a signed minimum, a unit and a long item.
    bytes.hidReportDescriptors[0] = bytesOf(
        "05 01 09 02 a1 01 09 01 a1 00 05 09 19 01 29 03 15 81 25 7f 75 08 95 03 81 06 c0"
        " 0b 30 00 01 00 a4 05 01 b4 09 01 66 11 f0 fe 02 10 aa bb c0");
    const auto decoded = decodeDeviceDescriptors(bytes);
    const DecodedDescriptor* report = findType(decoded, "HID Report");
    ASSERT_NE(report, nullptr);
    EXPECT_EQ(findType(decoded, "HID")->children.size(), 1u);  // below its interface's HID descriptor
    const ReportItem expected[] = {
        {"Usage Page", "0x01", "Generic Desktop Controls", 0},
        {"Usage", "0x02", "Mouse", 0},
        {"Collection", "0x01", "Application", 0},
        {"Usage", "0x01", "Pointer", 1},
        {"Collection", "0x00", "Physical", 1},
        {"Usage Page", "0x09", "Buttons", 2},
        {"Usage Minimum", "0x01", "Button 1 (Primary)", 2},
        {"Usage Maximum", "0x03", "", 2},
        {"Logical Minimum", "-127", "", 2},
        {"Logical Maximum", "127", "", 2},
        {"Report Size", "8", "", 2},
        {"Report Count", "3", "", 2},
        {"Input", "0x06", "Data, Variable, Relative, No Wrap, Linear, Preferred State, No Null Position, Bit Field", 2},
        {"End Collection", "", "", 1},
        {"Usage", "0x00010030", "Generic Desktop Controls: Direction-X", 1},
        {"Push", "", "", 1},
        {"Usage Page", "0x01", "Generic Desktop Controls", 1},
        {"Pop", "", "", 1},
        {"Usage", "0x01", "Button 1 (Primary)", 1},
        {"Unit", "0xf011", "SI Linear, Length^1, Time^-1", 1},
        {"Long Item", "aa bb", "tag 0x10", 1},
        {"End Collection", "", "", 0},
    };
    ASSERT_EQ(report->fields.size(), std::size(expected)) << decodedDescriptorsText(decoded);
    for (std::size_t i = 0; i < std::size(expected); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(report->fields[i].name, expected[i].name);
        EXPECT_EQ(report->fields[i].shown, expected[i].shown);
        EXPECT_EQ(report->fields[i].meaning, expected[i].meaning);
        EXPECT_EQ(report->fields[i].depth, expected[i].depth);
    }
    EXPECT_EQ(report->note, "wDescriptorLength 44, the report descriptor has 47 bytes");
}

TEST_F(Decoding, HidReportFaultsAreNotedAndBounded) {
    struct Case {
        std::string report;
        std::string note;
    };
    std::string deep;
    for (int i = 0; i < 300; ++i) deep += bytesOf("a1 00");
    for (int i = 0; i < 300; ++i) deep += bytesOf("c0");
    std::string pushes;
    for (int i = 0; i < 70; ++i) pushes += bytesOf("a4");
    const Case cases[] = {
        {bytesOf("05 01 26 ff"), "HID Report stopped at the item at offset 2: it needs 3 bytes, 2 there of 4"},
        {bytesOf("05 01 fe 05 00 01"), "HID Report stopped at the item at offset 2: it needs 8 bytes, 4 there of 6"},
        {bytesOf("a1 01 a1 00 c0"), "1 collections not ended"},
        {bytesOf("c0 b4"), "an End Collection without its Collection; a Pop without its Push"},
        {deep, "collections nested deeper than 255 are shown at that depth"},
        {pushes, "Push past 64 levels not followed"},
    };
    for (const Case& c : cases) {
        DeviceDescriptorBytes bytes;
        bytes.hidReportDescriptors[3] = c.report;
        const auto decoded = decodeDeviceDescriptors(bytes);
        const DecodedDescriptor* report = findType(decoded, "HID Report");
        ASSERT_NE(report, nullptr);
        // No configuration has interface 3's HID descriptor: the report stands alone.
        EXPECT_EQ(report->note, "no HID descriptor of interface 3 in the configurations; " + c.note);
    }
}

TEST_F(Decoding, TextViewIndentsBlocksAndKeepsDeviceBytesOut) {
    DeviceDescriptorBytes bytes;
    bytes.descriptors = bytesOf("12 01 00 02 00 00 00 40 34 12 78 56 00 01 01 02 00 01 09 02 09 00 00 01 00 a0 32");
    bytes.strings = {{1, "Evil\x1b[2J\x07"}, {2, "Bad \xff byte"}};
    const std::string text = decodedDescriptorsText(decodeDeviceDescriptors(bytes));
    EXPECT_NE(text.find("Device:\r\n  bLength                       18\r\n"), std::string::npos) << text;
    EXPECT_NE(text.find("  iManufacturer                  1  Evil\\x1b[2J\\x07\r\n"), std::string::npos) << text;
    EXPECT_NE(text.find("Bad \\xff byte"), std::string::npos);
    EXPECT_NE(text.find("  Configuration:\r\n"), std::string::npos);
    EXPECT_NE(text.find("    bmAttributes                0xa0\r\n      Bus-powered\r\n      Remote wakeup\r\n"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("    bMaxPower                     50  100 mA\r\n"), std::string::npos);
    for (const char c : text) EXPECT_TRUE(static_cast<unsigned char>(c) >= 0x20 || c == '\r' || c == '\n');
}

TEST_F(Decoding, JsonKeepsNumbersAsNumbersAndIsAscii) {
    DeviceDescriptorBytes bytes;
    bytes.descriptors = bytesOf("12 01 00 02 00 00 00 40 34 12 78 56 00 01 01 02 00 01");
    bytes.strings = {{2, "Gadget \xe2\x84\xa2 \xf0\x9f\x98\x80 \xff"}};
    bytes.bos = inBos(bytesOf("14 10 04 00 00 01 02 03 04 05 06 07 08 09 0a 0b 0c 0d 0e"));
    const std::string json = decodedDescriptorsJson(decodeDeviceDescriptors(bytes));
    for (const char c : json) ASSERT_LT(static_cast<unsigned char>(c), 0x80);
    const nlohmann::json parsed = nlohmann::json::parse(json);
    const auto& device = parsed[0];
    EXPECT_EQ(device["type"], "Device");
    EXPECT_FALSE(device.contains("note"));
    EXPECT_EQ(device["fields"][0], nlohmann::json::parse(R"({"name": "bLength", "value": 18})"));
    EXPECT_EQ(device["fields"][7]["meaning"], "Test Vendor");
    EXPECT_EQ(device["fields"][11]["value"], 2);
    EXPECT_EQ(device["fields"][11]["text"], "Gadget \u2122 \U0001F600 \uFFFD");
    EXPECT_NE(json.find("\\ud83d\\ude00"), std::string::npos);
    const auto& capability = parsed[1]["descriptors"][0];
    EXPECT_EQ(capability["type"], "Container ID");
    EXPECT_EQ(capability["note"], "Container ID stopped at ContainerID (offset 4, 16 bytes): bLength 20, 19 bytes there");
    EXPECT_FALSE(parsed[1].contains("note"));
}

}  // namespace
