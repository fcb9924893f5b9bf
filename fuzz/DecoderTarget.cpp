// The decoded descriptor view on its own: every block of one device from the
// input's bytes (the descriptor set, BOS, qualifier, status, debug, OTG, hub
// descriptor and port status, other-speed configurations, HID report
// descriptors, strings), decoded and rendered as text and as JSON. The JSON
// must parse and the text must hold no control character but TAB, CR and LF,
// nor bytes that are not UTF-8.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <string>

#include "FuzzInput.h"
#include "descriptors/decoding/DecodedDescriptors.h"
#include "platform/common/Utf8.h"
#include "platform/simulated/SimulatedMachine.h"
#include "platform/simulated/SimulatedPlatform.h"
#include "support/SimulatedRun.h"

namespace {

// A few lines of each section the names come from, one with a control
// character and a byte that is not UTF-8 in it.
const char* const idList =
    "1d6b  Linux Foundation\n"
    "\t0002  2.0 root hub\n"
    "0627  Adomax\x01 \xff Technology\n"
    "\t0001  QEMU\x1b[2J Tablet\n"
    "C 00  (Defined at Interface level)\n"
    "C 01  Audio\n\t01  Control Device\n\t02  Streaming\n\t03  MIDI Streaming\n"
    "C 02  Communications\n\t02  Abstract (modem)\n\t\t01  AT-commands (v.25ter)\n"
    "C 03  Human Interface Device\n\t01  Boot Interface Subclass\n\t\t01  Keyboard\n\t\t02  Mouse\n"
    "C 09  Hub\n\t00  Unused\n\t\t00  Full speed (or root) hub\n\t\t01  Single TT\n"
    "C 0e  Video\n\t01  Video Control\n\t02  Video Streaming\n"
    "C fe  Application\x07 Specific \xc3\x28 Interface\n"
    "AT 0201  Microphone\n"
    "VT 0201  Camera Sensor\n"
    "HID 22  Report\n"
    "R 04  Usage Page\nR 08  Usage\nR 80  Input\nR a0  Collection\nR c0  End Collection\n"
    "HUT 01  Generic Desktop Controls\n\t002  Mouse\n\t030  Direction-X\n"
    "HUT 09  Buttons\n\t001  Button 1 (Primary)\n"
    "L 0009  English\n\t01  US\n"
    "HCC 00  Not supported\n";

const char* const speeds[] = {"", "1.5", "12", "480", "5000", "10000", "20000"};

std::optional<std::string> blockIf(bool present, FuzzInput& in) {
    if (!present) return std::nullopt;
    return in.bytes(in.byte());
}

DeviceDescriptorBytes blocksOf(FuzzInput& in) {
    DeviceDescriptorBytes bytes;
    const std::uint8_t flags = in.byte();
    bytes.speed = speeds[in.byte() % std::size(speeds)];
    bytes.descriptors = in.bytes(in.word());
    if ((flags & 0x01) != 0) bytes.bos = in.bytes(in.word());
    bytes.deviceQualifier = blockIf((flags & 0x02) != 0, in);
    bytes.deviceStatus = blockIf((flags & 0x04) != 0, in);
    bytes.debug = blockIf((flags & 0x08) != 0, in);
    bytes.otg = blockIf((flags & 0x10) != 0, in);
    bytes.hubDescriptor = blockIf((flags & 0x20) != 0, in);
    bytes.superSpeedHub = (flags & 0x40) != 0;
    if ((flags & 0x80) != 0) bytes.needsAccess = {"BOS", "Device Qualifier", "Device\x1b Status"};
    for (std::uint8_t count = in.byte() % 4; count > 0; --count)
        bytes.otherSpeedConfigurations.push_back(in.bytes(in.word()));
    for (std::uint8_t count = in.byte(); count > 0; --count) {
        const std::uint32_t status = in.word();
        bytes.hubPortStatus.push_back(status | static_cast<std::uint32_t>(in.word()) << 16);
    }
    for (std::uint8_t count = in.byte() % 4; count > 0; --count) {
        const std::uint8_t interfaceNumber = in.byte();
        bytes.hidReportDescriptors[interfaceNumber] = in.bytes(in.word());
    }
    for (std::uint8_t count = in.byte() % 8; count > 0; --count) {
        const std::uint8_t index = in.byte();
        bytes.strings[index] = in.bytes(in.byte());
    }
    return bytes;
}

// TAB, CR and LF are the only controls; C1 controls count as controls too.
bool safeText(const std::string& text) {
    std::size_t at = 0;
    while (at < text.size()) {
        std::uint32_t codePoint = 0;
        const std::size_t length = decodeUtf8Sequence(text, at, &codePoint);
        if (length == 0) return false;
        const bool allowed = codePoint == '\t' || codePoint == '\r' || codePoint == '\n';
        if (!allowed && (codePoint < 0x20 || (codePoint >= 0x7F && codePoint < 0xA0))) return false;
        at += length;
    }
    return true;
}

bool asciiOnly(const std::string& text) {
    for (const char c : text) {
        if (static_cast<unsigned char>(c) >= 0x80) return false;
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool platformReady = [] {
        resetRunState();
        SimulatedMachine machine;
        machine.usbIdsGiven = true;
        machine.usbIds = idList;
        simulatedMachine = machine;
        usePlatform(&simulatedPlatform);
        return true;
    }();
    (void)platformReady;

    FuzzInput in{data, size};
    const DeviceDescriptorBytes bytes = blocksOf(in);
    const std::vector<DecodedDescriptor> decoded = decodeDeviceDescriptors(bytes);
    const std::string text = decodedDescriptorsText(decoded);
    const std::string json = decodedDescriptorsJson(decoded);
    if (!safeText(text)) std::abort();
    if (!asciiOnly(json) || nlohmann::json::parse(json, nullptr, false).is_discarded()) std::abort();
    return 0;
}
