// The streamed reading of a machine file against the whole document's: it
// either declines or reads the very machine the whole document's reading
// makes, and it reads the usual machine files without declining.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/simulated/MachineDocument.h"
#include "support/SimulatedRun.h"

namespace {

// The hosted section is read by the same reader in both, from the same value.
bool sameMachine(const SimulatedMachine& a, const SimulatedMachine& b) {
    return a.devices == b.devices && a.registry == b.registry && a.errorTexts == b.errorTexts &&
           a.localeNames == b.localeNames && a.usbIdsGiven == b.usbIdsGiven &&
           a.usbIdsUnreadable == b.usbIdsUnreadable && a.usbIds == b.usbIds && a.usbIdsMissing == b.usbIdsMissing &&
           a.ansiTexts == b.ansiTexts && a.hosted.given == b.hosted.given;
}

// Whether the text was streamed; a failure names what differs.
bool streamedAsWhole(const std::string& text, const std::string& name) {
    SimulatedMachine whole;
    std::string fault;
    const bool wholeRead = readMachineText(text, &whole, &fault);
    SimulatedMachine streamed;
    const bool streamedRead = streamMachineText(text, &streamed);
    EXPECT_TRUE(wholeRead || !streamedRead) << name << ": streamed a machine with a fault: " << fault;
    EXPECT_TRUE(!streamedRead || sameMachine(streamed, whole)) << name << ": streamed another machine";
    return streamedRead;
}

TEST(MachineStream, ReadsEveryMachineFileOfTheTestsAsTheWholeDocument) {
    const std::filesystem::path source(VORLANK_SOURCE_DIR);
    int files = 0;
    for (const char* folder :
         {"tests/scan/machines", "tests/dump/machines", "tests/checks/machines", "tests/recording/machines",
          "tests/terminal/machines", "tests/win32/machines", "fuzz/findings/scan", "fuzz/findings/loader"}) {
        for (const auto& entry : std::filesystem::directory_iterator(source / folder)) {
            const std::string text = readTextFile(entry.path().string());
            SimulatedMachine machine;
            std::string fault;
            const bool valid = readMachineText(text, &machine, &fault);
            EXPECT_EQ(streamedAsWhole(text, entry.path().string()), valid) << entry.path() << " declined";
            ++files;
        }
    }
    EXPECT_GT(files, 0);
}

// What only the whole document's order decides is declined; what its
// readers decide within one port or section is streamed alike.
TEST(MachineStream, DeclinesWhatTwoKeysMakeOneEntry) {
    struct Case {
        const char* what;
        std::string json;
        bool streamed;
    };
    const std::string hcd = R"("\\\\.\\HCD0")";
    const std::string port = R"({"connectionInformation": {"connectionStatus": 1, "deviceAddress": 2}})";
    const Case cases[] = {
        {"one device path twice", "{\"devices\": {" + hcd + ": {}, " + hcd + ": {\"openError\": 2}}}", false},
        {"two paths of one Windows-1252 path", R"({"devices": {"\u0100": {}, "\u0101": {}}})", false},
        {"port 1 and port 01", "{\"devices\": {" + hcd + ": {\"ports\": {\"1\": " + port + ", \"01\": {}}}}}", false},
        {"ports twice", "{\"devices\": {" + hcd + ": {\"ports\": {}, \"ports\": {\"1\": {}}}}}", false},
        {"devices twice", "{\"devices\": {}, \"devices\": {" + hcd + ": {}}}", false},
        {"a device member twice", "{\"devices\": {" + hcd + ": {\"openError\": 1, \"openError\": 2}}}", false},
        {"a section twice", R"({"usbIds": "a", "usbIds": "b"})", false},
        {"devices not an object", R"({"devices": []})", false},
        {"a device not an object", "{\"devices\": {" + hcd + ": 1}}", false},
        {"a document not an object", "[]", false},
        {"a fault in a port", "{\"devices\": {" + hcd + ": {\"ports\": {\"1\": {\"connectionName\": 1}}}}}", false},
        {"not JSON", "{\"devices\": {", false},
        {"a key of one descriptor in two cases",
         "{\"devices\": {" + hcd + R"(: {"ports": {"1": {"descriptors": {"0a00:0000": "01", "0A00:0000": "02"}}}}}})",
         true},
        {"an error answer with other members",
         "{\"devices\": {" + hcd + R"(: {"nodeInformation": {"error": 31, "bNumberOfPorts": "x"}}}})", true},
        {"members no reader knows",
         "{\"later\": [1, {\"a\": null}], \"devices\": {" + hcd + R"(: {"x": {}, "ports": {"2": )" + port +
             R"(}, "handles": [5, 6]}}, "usbIds": "1234  V\n"})",
         true},
        {"a number beside the devices", R"({"devices": {}, "errorTexts": {"31": "Broken."}, "x": 1.5})", true},
    };
    for (const Case& c : cases) EXPECT_EQ(streamedAsWhole(c.json, c.what), c.streamed) << c.what;
}

}  // namespace
