// Scans of simulated machines captured and replayed: the replay must give
// the recorded scan's dump byte for byte.
#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>

#include "BenchMachines.h"
#include "CaptureSupport.h"
#include "platform/UsbRecords.h"
#include "platform/simulated/SimulatedPlatform.h"
#include "shell/CaptureCommands.h"
#include "shell/ScanCommands.h"
#include "shell/dump/DumpFormat.h"
#include "support/SimulatedRun.h"

namespace {

std::string machineText;

void useStoredMachine() { useMachineText(machineText); }

RoundTrip roundTripOf(const std::string& json, bool maskSerials = false) {
    machineText = json;
    return captureAndReplay(useStoredMachine, maskSerials);
}

std::vector<std::filesystem::path> machinesUnderTests() {
    // tests/<area>/machines/*.json; the copied trees are not walked (Wine
    // cannot follow their links).
    std::vector<std::filesystem::path> machines;
    std::error_code error;
    for (const auto& area : std::filesystem::directory_iterator(std::string(VORLANK_SOURCE_DIR) + "/tests")) {
        if (!std::filesystem::is_directory(area.path() / "machines", error)) continue;
        for (const auto& entry : std::filesystem::directory_iterator(area.path() / "machines"))
            if (entry.path().extension() == ".json") machines.push_back(entry.path());
    }
    std::sort(machines.begin(), machines.end());
    return machines;
}

// "XX XX ..." of a text's UTF-16LE units, as a capture writes descriptor bytes.
std::string utf16Hex(const std::string& ascii) {
    static const char digits[] = "0123456789abcdef";
    std::string hex;
    for (const char c : ascii) {
        hex += std::string(hex.empty() ? "" : " ") + digits[(c >> 4) & 15] + digits[c & 15] + " 00";
    }
    return hex;
}

std::string stringDescriptor(const std::string& ascii) {
    static const char digits[] = "0123456789abcdef";
    const std::size_t length = 2 + 2 * ascii.size();
    return std::string{digits[length >> 4], digits[length & 15]} + " 03 " + utf16Hex(ascii);
}

}  // namespace

TEST(CaptureReplay, EveryMachineUnderTestsReplaysToItsDump) {
    const auto machines = machinesUnderTests();
    ASSERT_GT(machines.size(), 5u);
    for (const auto& path : machines) {
        std::string message;
        if (!loadSimulatedMachine(path.string(), &message)) continue;  // the loader's own fault cases
        const RoundTrip trip = roundTripOf(readTextFile(path.string()));
        EXPECT_EQ(trip.replayedDump, trip.liveDump) << path;
        EXPECT_EQ(trip.inexactAnswers, 0) << path;
    }
}

// A capture made on Linux gives, on this build too, the dump printed when it
// was captured.
TEST(CaptureReplay, LinuxCaptureReplaysToItsDumpOnEitherBuild) {
    const std::string folder = std::string(VORLANK_SOURCE_DIR) + "/tests/recording/";
    const std::string expected = readTextFile(folder + "expected/a_small.json");
    ASSERT_FALSE(expected.empty());
    EXPECT_EQ(runSimulatedMachineJson(folder + "machines/a_small.json"), expected);
}

// Machines of 1 to 15 hubs, each with 1 to 20 devices: a case per hub
// count, so that the 300 machines spread over the test run's processes.
class GeneratedMachines : public testing::TestWithParam<int> {};

TEST_P(GeneratedMachines, ReplayToTheirDumps) {
    const int hubs = GetParam();
    for (int devices = 1; devices <= 20; ++devices) {
        const RoundTrip trip = roundTripOf(benchMachineJson(hubs, devices));
        ASSERT_EQ(trip.replayedDump, trip.liveDump) << hubs << " hubs, " << devices << " devices";
    }
}

INSTANTIATE_TEST_SUITE_P(Hubs, GeneratedMachines, testing::Range(1, 16),
                         [](const testing::TestParamInfo<int>& hubs) { return std::to_string(hubs.param) + "Hubs"; });

// What a capture holds: only the requests made, each as it was answered,
// with the handle values the scan saw.
TEST(CaptureReplay, HoldsTheRequestsMadeAndNothingElse) {
    const RoundTrip trip = roundTripOf(R"({
        "devices": {
            "\\\\.\\HCD0": {"driverKeyName": {"error": 1167}, "rootHubName": "never asked"},
            "\\\\.\\HCD1": {"openLastError": 5},
            "\\\\.\\HCD2": {"openError": 21},
            "\\\\.\\USB#unused": {"nodeInformation": {"bNumberOfPorts": 1}}
        },
        "registry": {"HKEY_LOCAL_MACHINE\\SYSTEM\\Unused": {"DriverDesc": "x"}},
        "errorTexts": {"1167": "The device is not connected.\r\n", "5": "Access is denied.\r\n"},
        "usbIdsMissing": true})");
    EXPECT_EQ(trip.replayedDump, trip.liveDump);
    const nlohmann::json capture = nlohmann::json::parse(trip.capture);
    const nlohmann::json expectedDevices = nlohmann::json::parse(R"({
        "\\\\.\\HCD0": {"handles": [0], "driverKeyName": {"error": 1167}},
        "\\\\.\\HCD1": {"openLastError": 5, "handles": [0]},
        "\\\\.\\HCD2": {"openError": 21}})");
    nlohmann::json devices = capture["devices"];
    for (auto& device : devices)
        if (device.contains("handles")) device["handles"] = nlohmann::json::array({0});
    EXPECT_EQ(devices, expectedDevices);
    EXPECT_EQ(capture["registry"], nlohmann::json::object());
    EXPECT_EQ(capture["errorTexts"], nlohmann::json::parse(R"({"1167": "The device is not connected.\r\n"})"));
    EXPECT_FALSE(capture.contains("usbIdsMissing"));  // no device: the list was never looked at
}

// Answers the fields cannot say (a name without its NUL and with another
// length, a hub record with a byte past the six fields, a connection record
// that changed its port number, 40 open pipes), registry data that is no
// plain text, and texts outside ASCII in paths, strings, error texts and
// language names.
TEST(CaptureReplay, AnswersBeyondTheFieldsReplayAsTheirBytes) {
    const RoundTrip trip = roundTripOf(R"json({
        "devices": {
            "\\\\.\\HCD0": {"driverKeyName": {"hex": "ff 00 00 00 4b 00 45 00 59 00"}, "rootHubName": "Röot"},
            "\\\\.\\Röot": {"nodeInformation": {"hex": "00 00 00 00 09 29 03 00 00 01 00 07"}, "ports": {
                "1": {"connectionInformation": {"hex": "05 00 00 00"}},
                "2": {"connectionInformation": {"connectionStatus": 1, "numberOfOpenPipes": 40,
                          "deviceDescriptor": "12 01 00 02 00 00 00 40 11 11 01 00 00 01 01 00 00 01",
                          "pipes": [{"endpoint": "07 05 81 03 08 00 0a", "scheduleOffset": 3}]},
                      "descriptors": {"0300:0000": "04 03 09 04", "0301:0409": "0a 03 e9 00 74 00 e9 00 20 00",
                                      "0200:0000": {"error": 31}}}}}
        },
        "registry": {"HKEY_LOCAL_MACHINE\\SYSTEM\\CurrentControlSet\\Control\\Class\\KEY":
                         {"DriverDesc": {"type": 2, "hex": "43 74 6c 00 00 00"}}},
        "errorTexts": {"31": "Périphérique défaillant.\r\n"},
        "localeNames": {"0409": ["English", "", "Anglais (États-Unis)"]},
        "usbIdsMissing": true})json");
    EXPECT_EQ(trip.replayedDump, trip.liveDump);
    EXPECT_EQ(trip.inexactAnswers, 0);
    EXPECT_NE(trip.liveDump.find("Error 31 : P\\u00e9riph"), std::string::npos) << trip.liveDump;
    const nlohmann::json capture = nlohmann::json::parse(trip.capture);
    EXPECT_TRUE(capture["devices"]["\\\\.\\HCD0"]["driverKeyName"].contains("hex"));
    EXPECT_TRUE(capture["devices"]["\\\\.\\Röot"]["nodeInformation"].contains("hex"));
    EXPECT_TRUE(capture["devices"]["\\\\.\\Röot"]["ports"]["1"]["connectionInformation"].contains("hex"));
    EXPECT_EQ(capture["devices"]["\\\\.\\Röot"]["ports"]["2"]["connectionInformation"]["numberOfOpenPipes"], 40);
    EXPECT_EQ(capture["registry"]["HKEY_LOCAL_MACHINE\\SYSTEM\\CurrentControlSet\\Control\\Class\\KEY"]["DriverDesc"]["type"], 2);
}

namespace {

// Tables that answer as no machine file can: a request answered two ways in
// one scan, a failed request that wrote into its record.
int descriptorCalls = 0;
PlatformOps inconsistentTable;

bool answerStringsTwoWays(DeviceHandle device, std::uint32_t code, void* record, std::uint32_t size,
                          std::uint32_t* lastError) {
    const bool ok = simulatedPlatform.ioControl(device, code, record, size, lastError);
    if (code == IOCTL_USB_GET_DESCRIPTOR_FROM_NODE_CONNECTION && ok && ++descriptorCalls % 2 == 0)
        static_cast<USB_DESCRIPTOR_REQUEST*>(record)->Data[2] ^= 1;
    return ok;
}

bool failAfterWriting(DeviceHandle device, std::uint32_t code, void* record, std::uint32_t size,
                      std::uint32_t* lastError) {
    const bool ok = simulatedPlatform.ioControl(device, code, record, size, lastError);
    if (code != IOCTL_USB_GET_NODE_CONNECTION_INFORMATION) return ok;
    static_cast<USB_NODE_CONNECTION_INFORMATION*>(record)->DeviceAddress = 7;
    *lastError = 31;
    return false;
}

void useInconsistentTable() {
    useStoredMachine();
    usePlatform(&inconsistentTable);
}

}  // namespace

TEST(CaptureReplay, AnswersTheFileCannotSayAreCounted) {
    // iManufacturer and iProduct name the same string: it is asked twice.
    machineText = R"({"devices": {
        "\\\\.\\HCD0": {"driverKeyName": "k", "rootHubName": "R"},
        "\\\\.\\R": {"nodeInformation": {"bNumberOfPorts": 1}, "ports": {"1": {
            "connectionInformation": {"connectionStatus": 1,
                "deviceDescriptor": "12 01 00 02 00 00 00 40 11 11 01 00 00 01 01 01 00 01"},
            "descriptors": {"0300:0000": "04 03 09 04", "0301:0409": "06 03 41 00 42 00"}}}}},
        "usbIdsMissing": true})";
    for (const auto answer : {answerStringsTwoWays, failAfterWriting}) {
        descriptorCalls = 0;
        inconsistentTable = simulatedPlatform;
        inconsistentTable.ioControl = answer;
        EXPECT_EQ(captureAndReplay(useInconsistentTable, false).inexactAnswers, 1);
    }
    EXPECT_EQ(roundTripOf(machineText).inexactAnswers, 0);
}

TEST(CaptureReplay, IdListLinesComeAlongOnlyWhenAsked) {
    const std::string ids = "# a comment\n1111  Maker One\n\t0001  Gadget\n\t0002  Unused\n2222  Unused maker\n";
    const RoundTrip trip = roundTripOf(R"({
        "devices": {
            "\\\\.\\HCD0": {"driverKeyName": "k", "rootHubName": "R"},
            "\\\\.\\R": {"nodeInformation": {"bNumberOfPorts": 1},
                "ports": {"1": {"connectionInformation": {"connectionStatus": 1,
                    "deviceDescriptor": "12 01 00 02 00 00 00 40 11 11 01 00 00 01 00 00 00 01"}}}}
        },
        "usbIds": )" + nlohmann::json(ids).dump() + "}");
    EXPECT_EQ(trip.replayedDump, trip.liveDump);
    EXPECT_NE(trip.liveDump.find("Maker One"), std::string::npos);
    EXPECT_EQ(nlohmann::json::parse(trip.capture)["usbIds"], "1111  Maker One\n\t0001  Gadget\n");

    machineText = nlohmann::json::parse(trip.capture).dump();
    resetRunState();
    useStoredMachine();
    startCapturing();
    runFirstScan();
    const nlohmann::json withoutIds = nlohmann::json::parse(captureOfScan(false, false).machineJson);
    EXPECT_FALSE(withoutIds.contains("usbIds"));
    EXPECT_EQ(withoutIds["usbIdsMissing"], false);  // present: the replay reads its own folder's list
}

// A device serial number and a hub's, which Windows also puts in the hub's
// name and so in its path and registry key.
TEST(CaptureReplay, MaskedSerialNumbersAreNowhereInTheCapture) {
    const std::string hubName = "USB#VID_0424&PID_2514#HUBSN0042#{f18a0e88-c30c-11d0-8815-00a0c906bed8}";
    const RoundTrip trip = roundTripOf(R"({
        "devices": {
            "\\\\.\\HCD0": {"driverKeyName": "k", "rootHubName": "R"},
            "\\\\.\\R": {"nodeInformation": {"bNumberOfPorts": 2}, "ports": {
                "1": {"connectionInformation": {"connectionStatus": 1,
                          "deviceDescriptor": "12 01 00 02 00 00 00 40 11 11 01 00 00 01 00 00 03 01"},
                      "descriptors": {"0300:0000": "04 03 09 04", "0303:0409": ")" + stringDescriptor("SN-12345678") + R"("}},
                "2": {"connectionInformation": {"connectionStatus": 1, "deviceIsHub": 1,
                          "deviceDescriptor": "12 01 00 02 09 00 00 40 24 04 14 25 00 01 00 00 05 01"},
                      "connectionName": ")" + hubName + R"(",
                      "descriptors": {"0300:0000": "04 03 09 04", "0305:0409": ")" + stringDescriptor("HUBSN0042") + R"("}}}},
            "\\\\.\\)" + hubName + R"(": {"nodeInformation": {"bNumberOfPorts": 1},
                "ports": {"1": {"connectionInformation": {"connectionStatus": 0}}}}
        },
        "registry": {"HKEY_LOCAL_MACHINE\\SYSTEM\\ControlSet001\\Enum\\USB\\VID_0424&PID_2514\\HUBSN0042":
                         {"DeviceDesc": "Test Hub"}},
        "usbIdsMissing": true})", true);
    for (const std::string serial : {"SN-12345678", "HUBSN0042"}) {
        EXPECT_EQ(trip.capture.find(serial), std::string::npos) << serial;
        EXPECT_EQ(trip.capture.find(utf16Hex(serial)), std::string::npos) << serial;
        EXPECT_EQ(trip.replayedDump.find(serial), std::string::npos) << serial;
    }
    EXPECT_NE(trip.replayedDump.find("Serial number\\tXXXXXXXXXXX\\r\\n"), std::string::npos) << trip.replayedDump;
    EXPECT_NE(trip.replayedDump.find("Serial number\\tXXXXXXXXX\\r\\n"), std::string::npos);
    // The hub is still described, opened and walked through its masked name.
    EXPECT_NE(trip.replayedDump.find("HUB desc\\tTest Hub"), std::string::npos);
    EXPECT_NE(trip.replayedDump.find("No device connected"), std::string::npos);
}
