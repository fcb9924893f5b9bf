// The streamed reading of a machine file against the whole document's: it
// either declines or reads the very machine the whole document's reading
// makes, and it reads the usual machine files without declining.
#include <gtest/gtest.h>

#include <filesystem>
#include <random>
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
         false},
        {"descriptors twice",
         "{\"devices\": {" + hcd + R"(: {"ports": {"1": {"descriptors": {}, "descriptors": {}}}}}})", false},
        {"an odd digit in a descriptor",
         "{\"devices\": {" + hcd + R"(: {"ports": {"2": {"descriptors": {"0100:0000": "120"}}}}}})", false},
        {"descriptors in every form",
         "{\"devices\": {" + hcd +
             R"(: {"ports": {"1": {"descriptors": {"0100:0000": "12 01", "0200:0000": {"hex": "0902"}, )"
             R"("0300:0000": {"error": 31}}, "connectionName": "HUB"}}}}})",
         true},
        {"an error answer with other members",
         "{\"devices\": {" + hcd + R"(: {"nodeInformation": {"error": 31, "bNumberOfPorts": "x"}}}})", true},
        {"members no reader knows",
         "{\"later\": [1, {\"a\": null}], \"devices\": {" + hcd + R"(: {"x": {}, "ports": {"2": )" + port +
             R"(}, "handles": [5, 6]}}, "usbIds": "1234  V\n"})",
         true},
        {"a section beside the devices", R"({"devices": {}, "errorTexts": {"31": "Broken."}, "x": -7})", true},
    };
    for (const Case& c : cases) EXPECT_EQ(streamedAsWhole(c.json, c.what), c.streamed) << c.what;
}

// The streamed reading parses JSON itself: what it takes it must take as
// the library does, and the rest it leaves to the library.
TEST(MachineStream, TakesJsonTextAsTheLibraryDoes) {
    using namespace std::string_literals;
    struct Case {
        const char* what;
        std::string json;
        bool streamed;
    };
    const auto ids = [](const std::string& text) { return "{\"usbIds\": \"" + text + "\"}"; };
    const auto lastError = [](const std::string& number) {
        return "{\"devices\": {\"d\": {\"openLastError\": " + number + "}}}";
    };
    const Case cases[] = {
        {"escapes", ids(R"(\" \\ \/ \b \f \n \r \t \u00e9 \u20ac)"), true},
        {"a surrogate pair", ids(R"(\ud83d\ude00)"), true},
        {"UTF-8 of two, three and four bytes", ids("\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80"), true},
        {"every kind of space", " \t\r\n{\"usbIds\" :\n\"a\" }\r\n\t ", true},
        {"literals", R"({"x": [true, false, null, {}, []], "usbIdsMissing": true})", true},
        {"the largest unsigned integer", lastError("18446744073709551615"), true},
        {"the smallest integer", lastError("-9223372036854775808"), true},
        {"minus zero", lastError("-0"), true},
        {"a fraction", lastError("1.0"), false},
        {"an exponent", lastError("1e3"), false},
        {"an integer beyond 64 bits", R"({"x": 18446744073709551616})", false},
        {"below the smallest integer", R"({"x": -9223372036854775809})", false},
        {"a byte order mark", "\xEF\xBB\xBF{}", false},
        {"a lone low surrogate", ids(R"(\udc00)"), false},
        {"a high surrogate alone", ids(R"(\ud800x)"), false},
        {"an overlong form", ids("\xC0\xAF"), false},
        {"an encoded surrogate", ids("\xED\xA0\x80"), false},
        {"beyond U+10FFFF", ids("\xF4\x90\x80\x80"), false},
        {"a cut sequence", ids("\xE2\x82"), false},
        {"a control character", ids("a\tb"), false},
        {"an unknown escape", ids(R"(\x41)"), false},
        {"a leading zero", lastError("01"), false},
        {"a sign alone", lastError("-"), false},
        {"a trailing comma", R"({"usbIds": "a",})", false},
        {"a missing colon", R"({"usbIds" "a"})", false},
        {"a value after the document", "{} {}", false},
        {"a cut word", R"({"x": tru})", false},
        {"a NUL after the document", "{}\0"s, false},
        {"nothing", "", false},
    };
    for (const Case& c : cases) EXPECT_EQ(streamedAsWhole(c.json, c.what), c.streamed) << c.what;
}

// Texts a byte or two away from real machine files, where a parser or a
// reader that takes a little too much shows: whatever the streamed reading
// takes, the whole document's reading takes alike.
TEST(MachineStream, TakesNothingMoreThanTheWholeDocumentOfMutatedFiles) {
    const char bytes[] = {'{', '}', '[', ']', '"',  '\\', ',',    ':',    '0',    '1',    '-',
                          '.', 'e', 'u', ' ', '\t', '\0', '\x80', '\xC3', '\xED', '\xFF', 'a'};
    std::mt19937 random(7);
    int streamed = 0;
    for (const char* name : {"typical", "hub-failures", "registry-names", "descriptors"}) {
        const std::string original =
            readTextFile(std::string(VORLANK_SOURCE_DIR) + "/tests/scan/machines/" + name + ".json");
        ASSERT_FALSE(original.empty()) << name;
        for (int round = 0; round < 500; ++round) {
            std::string text = original;
            const std::size_t at = random() % text.size();
            switch (random() % 3) {
                case 0: text[at] = bytes[random() % sizeof bytes]; break;
                case 1: text.erase(at, 1 + random() % 3); break;
                default: text.insert(at, text.substr(random() % text.size(), 1 + random() % 8)); break;
            }
            streamed += streamedAsWhole(text, std::string(name) + " changed at " + std::to_string(at));
        }
    }
    EXPECT_GT(streamed, 0) << "some changes leave a machine";
}

}  // namespace
