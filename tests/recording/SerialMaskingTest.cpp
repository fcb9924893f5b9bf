// --mask-serials against the plain scan, character for character: each
// character a serial number shows becomes one "X", and nothing else of the
// dump changes, whatever else its string descriptor holds and whichever
// other string shares its index.
#include <gtest/gtest.h>

#include <string>

#include "CaptureSupport.h"
#include "platform/common/MemoryTree.h"
#include "shell/CaptureCommands.h"
#include "shell/ScanCommands.h"
#include "shell/dump/DumpFormat.h"
#include "support/SimulatedRun.h"

namespace {

struct MaskingCase {
    const char* name;
    std::string serialUnits;  // the string descriptor's text, UTF-16LE
    bool productSharesIndex;  // iProduct is the serial's index too
    std::string maskedSerial;  // the serial as the masked capture's replay shows it
    std::string maskedItem;  // and the device's tree item
};

void PrintTo(const MaskingCase& c, std::ostream* out) { *out << c.name; }

std::string utf16(const std::string& ascii) {
    std::string units;
    for (const char c : ascii) units += std::string{c, '\0'};
    return units;
}

std::string hexOf(const std::string& bytes) {
    static const char digits[] = "0123456789abcdef";
    std::string hex;
    for (const char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        hex += std::string(hex.empty() ? "" : " ") + digits[b >> 4] + digits[b & 15];
    }
    return hex;
}

std::string stringDescriptor(const std::string& units) {
    return hexOf(std::string{static_cast<char>(2 + units.size()), '\x03'} + units);
}

std::string replaced(std::string text, const std::string& token, const std::string& by) {
    return text.replace(text.find(token), token.size(), by);
}

// One device on a root hub: manufacturer string 1, product 2 (or the
// serial's 3), serial number 3; the ID list names both IDs, the registry
// the controller.
std::string machineOf(const MaskingCase& c) {
    const std::string machine = R"({"devices": {
        "\\\\.\\HCD0": {"driverKeyName": "{36fc9e60-c465-11cf-8056-444553540000}\\0000", "rootHubName": "R"},
        "\\\\.\\R": {"nodeInformation": {"bNumberOfPorts": 1}, "ports": {
            "1": {"connectionInformation": {"connectionStatus": 1,
                      "deviceDescriptor": "12 01 00 02 00 00 00 40 11 11 01 00 00 01 01 PRODUCT 03 01"},
                  "descriptors": {"0300:0000": "04 03 09 04", "0301:0409": "MAKER", "0302:0409": "GADGET",
                                  "0303:0409": "SERIAL"}}}}},
        "registry": {"HKEY_LOCAL_MACHINE\\SYSTEM\\CurrentControlSet\\Control\\Class\\{36fc9e60-c465-11cf-8056-444553540000}\\0000":
                         {"DriverDesc": "Test Controller"}},
        "usbIds": "1111  Listed Vendor\n\t0001  Listed Product\n"})";
    std::string json = replaced(machine, "PRODUCT", c.productSharesIndex ? "03" : "02");
    json = replaced(json, "MAKER", stringDescriptor(utf16("Maker")));
    json = replaced(json, "GADGET", stringDescriptor(utf16("Gadget")));
    return replaced(json, "SERIAL", stringDescriptor(c.serialUnits));
}

std::string reportValue(const std::string& report, const std::string& label) {
    const std::size_t at = report.find(label + "\t");
    if (at == std::string::npos) return "(no line " + label + ")";
    const std::size_t from = at + label.size() + 1;
    return report.substr(from, report.find("\r\n", from) - from);
}

// The one device's node: the last item the scan made.
const MemoryTreeItem& deviceItem() { return memoryTree.items.back(); }

// The differing bytes of two dumps of one machine, each an "X" in the masked one.
void expectOnlyXsDiffer(const std::string& plain, const std::string& masked) {
    ASSERT_EQ(masked.size(), plain.size()) << "plain:\n" << plain << "\nmasked:\n" << masked;
    for (std::size_t i = 0; i < plain.size(); ++i)
        if (plain[i] != masked[i]) {
            ASSERT_EQ(masked[i], 'X') << "at " << i << " of\n" << masked;
        }
}

class SerialMasking : public testing::TestWithParam<MaskingCase> {};

TEST_P(SerialMasking, ShowsOneXPerShownCharacterAndChangesNothingElse) {
    const MaskingCase& c = GetParam();
    resetRunState();
    useMachineText(machineOf(c));
    startCapturing();
    runFirstScan();
    const std::string plain = formatDumpText(false);
    const Capture capture = captureOfScan(true, true);
    std::string message;
    ASSERT_TRUE(replayMachine(capture.machineJson, "capture", &message)) << message;
    const std::string masked = formatDumpText(false);

    expectOnlyXsDiffer(plain, masked);
    const std::string report = reportOfNode(deviceItem().param);
    EXPECT_EQ(reportValue(report, "Serial number"), c.maskedSerial);
    EXPECT_EQ(deviceItem().text, c.maskedItem);
}

const std::string pair = std::string("\x3d\xd8\x00\xde", 4);  // U+1F600, one character of two units

INSTANTIATE_TEST_SUITE_P(
    Cases, SerialMasking,
    testing::Values(MaskingCase{"Plain", utf16("SN-1234"), false, "XXXXXXX", "Gadget (Maker)"},
                    MaskingCase{"PaddedWithBlanks", utf16("AB      "), false, "XX", "Gadget (Maker)"},
                    MaskingCase{"PaddedWithNuls", utf16("AB") + std::string(6, '\0'), false, "XX", "Gadget (Maker)"},
                    MaskingCase{"Blank", utf16("      "), false, "", "Gadget (Maker)"},
                    MaskingCase{"LeadingAndInnerBlanks", utf16("  A B"), false, "XXXXX", "Gadget (Maker)"},
                    MaskingCase{"BlankSharedWithProduct", utf16("   "), true, "", "Listed Product (Maker)"},
                    MaskingCase{"SharedWithProduct", utf16("SN42"), true, "XXXX", "XXXX (Maker)"},
                    MaskingCase{"CutAtNulSharedWithProduct", utf16("AB") + std::string(2, '\0') + utf16("CD"), true,
                                std::string("XX\0XX", 5), "XX"},
                    MaskingCase{"StartsWithNulSharedWithProduct", std::string(2, '\0') + utf16("CD"), true,
                                std::string("\0XX", 3), ""},
                    // Text the scan puts in paths itself is no serial number, even where it reads as one.
                    MaskingCase{"LikeTheControllerPath", utf16("HCD0"), false, "XXXX", "Gadget (Maker)"},
                    MaskingCase{"LikeTheRegistryPath", utf16("SYSTEM"), false, "XXXXXX", "Gadget (Maker)"},
                    MaskingCase{"SurrogatePair", utf16("A") + pair + utf16("B "), false, "XXX", "Gadget (Maker)"}),
    [](const testing::TestParamInfo<MaskingCase>& each) { return std::string(each.param.name); });

}  // namespace
