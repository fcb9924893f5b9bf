// Message table, locale names, text conversion and the USB ID list of the
// simulated machine: what the failure lines, language lines and names show.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/simulated/SimulatedPlatform.h"

namespace {

void load(const std::string& json) {
    std::string message;
    ASSERT_TRUE(loadSimulatedMachineText(json, "texts.json", &message)) << message;
}

// The buffer after the call; '#' marks bytes the call left alone.
std::string formatted(std::uint32_t code, std::uint32_t size = 1024) {
    std::string buffer(size, '#');
    simulatedPlatform.formatSystemMessage(code, buffer.data(), size);
    return buffer.substr(0, buffer.find('#'));
}

std::string localeText(std::uint16_t langId, std::uint32_t lcType) {
    std::string buffer(260, '#');
    simulatedPlatform.localeInfo(langId, lcType, buffer.data(), 260);
    return buffer.substr(0, buffer.find('#'));
}

TEST(SimulatedTexts, MessageTableCopiesWhatFitsItsBuffer) {
    load(R"({"errorTexts": {"31": "Not functioning.\r\n", "5": "Acc\u00e8s refus\u00e9 \u2022\r\n",
             "7": ")" + std::string(1023, 'x') + R"(", "8": ")" + std::string(1024, 'x') + R"(",
             "9": {"error": 15100}}})");
    EXPECT_EQ(formatted(31), std::string("Not functioning.\r\n\0", 19));
    EXPECT_EQ(formatted(5), std::string("Acc\xE8s refus\xE9 \x95\r\n\0", 17));  // Windows-1252
    EXPECT_EQ(formatted(7).size(), 1024u);  // 1023 bytes and the NUL fill the buffer
    EXPECT_EQ(formatted(8), "");            // 1024 bytes do not fit
    EXPECT_EQ(formatted(9), "");
    EXPECT_EQ(formatted(32), "");
}

TEST(SimulatedTexts, LocaleNamesByTypeAndWhatFitsTheirBuffer) {
    load(R"j({"localeNames": {"0409": ["English", "United States", "English (United States)"],
                               "040c": ["French", "France", "Fran\u00e7ais (France)"],
                               "0001": [")j" + std::string(259, 'x') + R"(", ")" + std::string(260, 'x') + R"(", ""],
                               "1234": {"error": 87}}})");
    EXPECT_EQ(localeText(0x0409, localeEnglishLanguage), std::string("English\0", 8));
    EXPECT_EQ(localeText(0x0409, localeEnglishCountry), std::string("United States\0", 14));
    EXPECT_EQ(localeText(0x040C, localeLanguage), std::string("Fran\xE7" "ais (France)\0", 18));
    EXPECT_EQ(localeText(0x0409, 0x0003), "");  // a type the machine does not give
    EXPECT_EQ(localeText(0x0407, localeEnglishLanguage), "");
    EXPECT_EQ(localeText(0x1234, localeEnglishLanguage), "");
    EXPECT_EQ(localeText(0x0001, localeEnglishLanguage).size(), 260u);
    EXPECT_EQ(localeText(0x0001, localeEnglishCountry), "");
}

TEST(SimulatedTexts, WideToAnsiIsWindows1252WithoutBestFit) {
    struct Case {
        std::u16string units;
        std::string ansi;
    };
    const Case cases[] = {
        {u"Mouse", "Mouse"},
        {u"\u00e9\u00ff\u20ac\u2122\u0178", "\xE9\xFF\x80\x99\x9F"},
        {u"\u0081\u008d\u008f\u0090\u009d", "\x81\x8D\x8F\x90\x9D"},  // the five undefined positions
        {u"\u0080\u009b\u0100\u4e00", "????"},                          // no byte in 1252
        {std::u16string(u"a\0b", 3), std::string("a\0b", 3)},
        {u"\U0001F600", "?"},                                            // a pair: one character
        {std::u16string{0xD83D, u'x'}, "?x"},                            // unpaired high surrogate
        {std::u16string{u'x', 0xDE00}, "x?"},                            // unpaired low surrogate
        {std::u16string{0xD83D}, "?"},
    };
    for (const Case& c : cases) {
        std::string bytes;
        for (const char16_t unit : c.units) {
            bytes += static_cast<char>(unit & 0xFF);
            bytes += static_cast<char>(unit >> 8);
        }
        EXPECT_EQ(simulatedPlatform.wideToAnsi(reinterpret_cast<const unsigned char*>(bytes.data()), c.units.size()),
                  c.ansi);
    }
}

TEST(SimulatedTexts, UsbIdListFromTheMachineOrMissing) {
    IdFileBytes bytes;
    load(R"({"usbIds": "046d  Logitech\r\n\tc016  Mouse \u00e9\u20ac\r\n", "usbIdsMissing": false})");
    EXPECT_TRUE(simulatedPlatform.idFilePresent("Usb-id.txt"));
    ASSERT_TRUE(simulatedPlatform.readIdFile("Usb-id.txt", &bytes));
    EXPECT_EQ(bytes.bytes, "046d  Logitech\r\n\tc016  Mouse \xE9?\r\n");  // one byte a character

    load(R"({"usbIds": {"error": 5}})");  // there, but it cannot be read
    EXPECT_TRUE(simulatedPlatform.idFilePresent("Usb-id.txt"));
    EXPECT_FALSE(simulatedPlatform.readIdFile("Usb-id.txt", &bytes));

    load(R"({"usbIds": "x", "usbIdsMissing": true})");
    EXPECT_FALSE(simulatedPlatform.idFilePresent("Usb-id.txt"));
}

// Without usbIds the real file in the current directory is used, and only
// a regular file counts.
TEST(SimulatedTexts, UsbIdListFromTheCurrentDirectory) {
    const std::filesystem::path previous = std::filesystem::current_path();
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / "vorlank-simulated-ids";
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder / "Usb-id.txt");
    std::filesystem::current_path(folder);
    load("{}");
    EXPECT_FALSE(simulatedPlatform.idFilePresent("Usb-id.txt"));  // a directory
    std::filesystem::remove(folder / "Usb-id.txt");
    EXPECT_FALSE(simulatedPlatform.idFilePresent("Usb-id.txt"));
    std::ofstream(folder / "Usb-id.txt", std::ios::binary) << "046d  Logitech\r\n";
    IdFileBytes bytes;
    EXPECT_TRUE(simulatedPlatform.idFilePresent("Usb-id.txt"));
    EXPECT_TRUE(simulatedPlatform.readIdFile("Usb-id.txt", &bytes));
    EXPECT_EQ(bytes.bytes, "046d  Logitech\r\n");
    std::filesystem::current_path(previous);
    std::filesystem::remove_all(folder);
}

}  // namespace
