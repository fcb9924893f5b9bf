// A faulty machine file gets one message naming the file and the place.
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/simulated/SimulatedPlatform.h"

namespace {

std::string loadError(const std::string& json) {
    std::string message;
    EXPECT_FALSE(loadSimulatedMachineText(json, "m.json", &message)) << json;
    return message;
}

TEST(MachineLoad, SyntaxErrorsNameLineAndColumn) {
    struct Case {
        std::string json;
        std::string start;
    };
    const Case cases[] = {
        {"{\n  \"devices\": {\n    x}}", "m.json: line 3, column 5: "},
        {"", "m.json: line 1, column 1: "},
        {"{\"devices\": ", "m.json: line 1, column 13: "},
        {"{\"a\": \"\\ud800\"}", "m.json: line 1, column 14: "},  // an unpaired surrogate
        {"{\"a\": \"\xFF\"}", "m.json: line 1, column 8: "},      // not UTF-8
        {"{\"devices\": {}}\n \x01", "m.json: line 2, column 2: "},
    };
    for (const Case& c : cases) {
        const std::string message = loadError(c.json);
        EXPECT_EQ(message.substr(0, c.start.size()), c.start) << message;
        EXPECT_GT(message.size(), c.start.size()) << "the parser's words follow";
    }
}

// Faults the parser would not place or not see: a number too large for a
// double, and a NUL (which the parser takes for the end of the text).
TEST(MachineLoad, NumbersOutOfRangeAndNulBytesAreFaultsWithTheirPlace) {
    using namespace std::string_literals;
    EXPECT_EQ(loadError("{\"devices\": {\n  \"a\": -1e400}}"), "m.json: line 2, column 8: the number -1e400 is out of range");
    EXPECT_EQ(loadError("{\"devices\": {}}\0garbage"s), "m.json: line 1, column 16: a NUL byte in the text");
    EXPECT_EQ(loadError("{\"x\": \"a\0b\"}"s), "m.json: line 1, column 9: a NUL byte in the text");
}

TEST(MachineLoad, WrongShapesNameTheirPlace) {
    struct Case {
        std::string json;
        std::string message;
    };
    const std::string port = R"({"devices": {"\\\\.\\HCD0": {"ports": {"2": )";
    const Case cases[] = {
        {"[]", "m.json: /: expected an object"},
        {R"({"devices": 1})", "m.json: /devices: expected an object"},
        {port + R"({"connectionInformation": {"lowSpeed": "x"}}}}}})",
         R"(m.json: /devices/\\.\HCD0/ports/2/connectionInformation/lowSpeed: expected an integer)"},
        {port + R"({"connectionInformation": {"deviceAddress": 1.5}}}}}})",
         R"(m.json: /devices/\\.\HCD0/ports/2/connectionInformation/deviceAddress: expected an integer)"},
        {port + R"({"connectionInformation": {"deviceDescriptor": "12 0g"}}}}}})",
         R"(m.json: /devices/\\.\HCD0/ports/2/connectionInformation/deviceDescriptor: "g" is not a hexadecimal digit)"},
        {port + R"({"connectionInformation": {"pipes": [{}, {"endpoint": "070"}]}}}}}})",
         R"(m.json: /devices/\\.\HCD0/ports/2/connectionInformation/pipes/1/endpoint: odd number of hexadecimal digits (two digits a byte))"},
        {port + R"({"connectionName": {"hex": 5}}}}}})",
         R"(m.json: /devices/\\.\HCD0/ports/2/connectionName/hex: expected hexadecimal bytes in a text)"},
        {port + R"({"descriptors": {"0200-0000": "09"}}}}}})",
         R"(m.json: /devices/\\.\HCD0/ports/2/descriptors/0200-0000: the key must be wValue:wIndex, four hexadecimal digits each)"},
        {port + R"({"descriptors": {"0200:0000": {"error": "x"}}}}}}})",
         R"(m.json: /devices/\\.\HCD0/ports/2/descriptors/0200:0000/error: expected an integer)"},
        {R"({"devices": {"\\\\.\\HCD0": {"ports": {"two": {}}}}})",
         R"(m.json: /devices/\\.\HCD0/ports/two: the key must be a decimal number of 32 bits)"},
        {R"({"devices": {"a/b~c": {"openError": true}}})", "m.json: /devices/a~1b~0c/openError: expected an integer"},
        {R"({"devices": {"H": {"rootHubName": 7}}})", "m.json: /devices/H/rootHubName: expected a text"},
        {R"({"registry": {"HKEY_LOCAL_MACHINE\\X": {"V": 1}}})",
         R"(m.json: /registry/HKEY_LOCAL_MACHINE\X/V: expected a text, {"type": T, "hex": "..."} or {"error": N})"},
        {R"({"errorTexts": {"-5": "x"}})", "m.json: /errorTexts/-5: the key must be a decimal number of 32 bits"},
        {R"({"localeNames": {"0409": ["English"]}})", "m.json: /localeNames/0409: expected a list of three texts"},
        {R"({"localeNames": {"409": ["a", "b", "c"]}})", "m.json: /localeNames/409: expected four hexadecimal digits"},
        {R"({"usbIdsMissing": 1})", "m.json: /usbIdsMissing: expected true or false"},
        // A details value goes into the dump JSON as it stands: one value, printable ASCII.
        {R"({"hosted": {"nodes": {"on:H#1": {"details": [{"key": "bus", "label": "Bus", "json": "1, 2", "shown": "1"}]}}}})",
         "m.json: /hosted/nodes/on:H#1/details/0/json: expected one JSON value in printable ASCII"},
        {R"({"hosted": {"nodes": {"on:H#1": {"details": [{"key": "bus", "label": "Bus", "json": "[1,\n2]", "shown": "1"}]}}}})",
         "m.json: /hosted/nodes/on:H#1/details/0/json: expected one JSON value in printable ASCII"},
        {R"({"hosted": {"nodes": {"on:H#1": {"details": [{"key": "bus", "json": "1", "shown": "1"}]}}}})",
         "m.json: /hosted/nodes/on:H#1/details/0: \"label\" is missing"},
        {R"({"hosted": {"nodes": {"on:H#1": {"details": [{"key": "i", "label": "I", "records": [{}]}]}}}})",
         "m.json: /hosted/nodes/on:H#1/details/0/records/0: expected a list of fields"},
        {R"({"hosted": {"nodes": {"on:H#1": {"descriptorBlocks": {"bos": "05 0f"}}}}})",
         "m.json: /hosted/nodes/on:H#1/descriptorBlocks: \"descriptors\" is missing"},
        {R"({"hosted": {"nodes": {"on:H#1": {"descriptorBlocks": {"descriptors": "12", "bos": "0g"}}}}})",
         R"(m.json: /hosted/nodes/on:H#1/descriptorBlocks/bos: "g" is not a hexadecimal digit)"},
        {R"({"hosted": {"nodes": {"on:H#1": {"descriptorBlocks": {"descriptors": "12", "strings": {"256": "x"}}}}}})",
         "m.json: /hosted/nodes/on:H#1/descriptorBlocks/strings/256: expected an index from 0 to 255"},
        {R"({"hosted": {"nodes": {"on:H#1": {"descriptorBlocks": {"descriptors": "", "hubPortStatus": [4294967296]}}}}})",
         "m.json: /hosted/nodes/on:H#1/descriptorBlocks/hubPortStatus/0: expected a 32-bit status word"},
        {R"({"hosted": {"nodes": {"on:H#1": {"deviceStrings": {"x": "y"}}}}})",
         "m.json: /hosted/nodes/on:H#1/deviceStrings: the key must be a decimal number of 32 bits"},
        {R"({"hosted": {"reportTexts": [{"text": "a", "shown": {"hex": "zz"}}]}})",
         R"(m.json: /hosted/reportTexts/0/shown/hex: "z" is not a hexadecimal digit)"},
        // Windows would take case twins for one name.
        {R"({"registry": {"HKEY_LOCAL_MACHINE\\A\\\u00e9": {}, "HKEY_LOCAL_MACHINE\\a\\\u00c9": {}}})",
         "m.json: /registry/HKEY_LOCAL_MACHINE\\a\\\xC3\x89: keys \"HKEY_LOCAL_MACHINE\\A\\\xC3\xA9\" and "
         "\"HKEY_LOCAL_MACHINE\\a\\\xC3\x89\" differ only in case"},
        {R"({"registry": {"HKEY_LOCAL_MACHINE\\\u0416": {"DriverDesc": "x", "driverDESC": "y"}}})",
         "m.json: /registry/HKEY_LOCAL_MACHINE\\\xD0\x96/driverDESC: values \"DriverDesc\" and \"driverDESC\" "
         "differ only in case"},
    };
    for (const Case& c : cases) EXPECT_EQ(loadError(c.json), c.message);
}

TEST(MachineLoad, FilesThatCannotBeRead) {
    const std::string folder = VORLANK_SOURCE_DIR "/tests/simulated";
    std::string message;
    EXPECT_FALSE(loadSimulatedMachine(folder + "/no-such-machine.json", &message));
    EXPECT_EQ(message, folder + "/no-such-machine.json: cannot be read: no such file");
    EXPECT_FALSE(loadSimulatedMachine(folder, &message));
    EXPECT_EQ(message, folder + ": cannot be read: it is a directory");
}

TEST(MachineLoad, UnknownFieldsAreIgnored) {
    std::string message;
    EXPECT_TRUE(loadSimulatedMachineText(R"({"comment": [1], "devices": {"H": {"note": {}, "ports": {}}}})", "m.json",
                                         &message))
        << message;
}

}  // namespace
