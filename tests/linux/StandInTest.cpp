// The stand-ins for the Windows message table, locale data, ANSI
// conversion and the ID list file.
#include <gtest/gtest.h>
#include <iconv.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unicode/uloc.h>
#include <unistd.h>

#include <cerrno>
#include <clocale>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "LinuxTableSupport.h"
#include "lookup/SystemErrorText.h"
#include "platform/common/IdListRead.h"
#include "platform/linux/ErrorTexts.h"
#include "platform/linux/UsbDeviceEvents.h"
#include "platform/linux/UsbIdFile.h"

namespace {

class StandIns : public ::testing::Test {
protected:
    void SetUp() override {
        useLinuxTable("");
        uloc_setDefault("en", &status);
    }
    void TearDown() override { std::setlocale(LC_CTYPE, "C"); }
    UErrorCode status = U_ZERO_ERROR;
};

TEST_F(StandIns, ErrnoValuesBecomeTheWindowsNumbersWithTheirMessages) {
    struct Case {
        int errnoValue;
        const char* line;
    };
    const Case cases[] = {
        {ENOENT, "Error 2 : The system cannot find the file specified."},
        {EACCES, "Error 5 : Access is denied."},
        {EPERM, "Error 5 : Access is denied."},
        {EIO, "Error 31 : A device attached to the system is not functioning."},
        {EPIPE, "Error 31 : A device attached to the system is not functioning."},
        {ENODEV, "Error 1167 : The device is not connected."},
        {ETIMEDOUT, "Error 121 : The semaphore timeout period has expired."},
        {ELOOP, "Error 1921 : The name of the file cannot be resolved by the system."},
        {EXDEV, "Error 31 : A device attached to the system is not functioning."},  // no closer match
    };
    for (const Case& c : cases) EXPECT_EQ(describeSystemError(windowsErrorOfErrno(c.errnoValue)), c.line);
}

TEST_F(StandIns, MessagesKeepTheirLineEndAndOtherNumbersLeaveTheBuffer) {
    char buffer[64] = {};
    platform->formatSystemMessage(0, buffer, sizeof buffer);
    EXPECT_STREQ(buffer, "The operation completed successfully.\r\n");

    char untouched[64] = "keep";
    platform->formatSystemMessage(9999, untouched, sizeof untouched);
    platform->formatSystemMessage(31, untouched, 10);  // does not fit
    EXPECT_STREQ(untouched, "keep");
    EXPECT_EQ(describeSystemError(4294967295u), "Error 4294967295 : Unknown");
}

std::string localeText(std::uint16_t langId, std::uint32_t lcType) {
    char buffer[260] = "untouched";
    platform->localeInfo(langId, lcType, buffer, sizeof buffer);
    return buffer;
}

TEST_F(StandIns, LanguageIdsAreNamedByIcu) {
    struct Case {
        std::uint16_t langId;
        const char* language;
        const char* country;
        const char* full;
    };
    const Case cases[] = {
        {0x0409, "English", "United States", "English (United States)"},
        {0x0407, "German", "Germany", "German (Germany)"},
        {0x040A, "Spanish", "Spain", "Spanish (Spain)"},  // ICU adds a collation keyword
        {0x0000, "untouched", "untouched", "untouched"},  // ICU's root locale
        {0x0400, "untouched", "untouched", "untouched"},
        {0x1234, "untouched", "untouched", "untouched"},  // ICU cannot map it
        {0xFFFF, "untouched", "untouched", "untouched"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(localeText(c.langId, localeEnglishLanguage), c.language) << c.langId;
        EXPECT_EQ(localeText(c.langId, localeEnglishCountry), c.country) << c.langId;
        EXPECT_EQ(localeText(c.langId, localeLanguage), c.full) << c.langId;
    }
    EXPECT_EQ(localeText(0x0409, 0x1003), "untouched");  // a type the table does not give

    uloc_setDefault("de", &status);  // the user's language names the full name only
    EXPECT_EQ(localeText(0x0409, localeLanguage), "Englisch (Vereinigte Staaten)");
    EXPECT_EQ(localeText(0x0409, localeEnglishLanguage), "English");
    char tiny[4] = "abc";
    platform->localeInfo(0x0409, localeEnglishLanguage, tiny, sizeof tiny);
    EXPECT_STREQ(tiny, "abc");
}

std::string ansiOf(const std::string& utf16le) {
    return platform->wideToAnsi(reinterpret_cast<const unsigned char*>(utf16le.data()), utf16le.size() / 2);
}

TEST_F(StandIns, AnsiConversionUsesTheLocalesCharacterSet) {
    const std::string text = bytesOf({'a', 0, 0xE9, 0, 0, 0, 0x3D, 0xD8, 0x00, 0xDE, 0x00, 0xD8, 'z', 0});
    ASSERT_NE(std::setlocale(LC_CTYPE, "C.UTF-8"), nullptr);
    EXPECT_EQ(ansiOf(text), std::string("a\xC3\xA9", 3) + '\0' + "\xF0\x9F\x98\x80?z");
    std::setlocale(LC_CTYPE, "C");
    EXPECT_EQ(ansiOf(text), std::string("a?", 2) + '\0' + "??z");  // a pair is one character
    EXPECT_EQ(ansiOf(bytesOf({0x3D, 0xD8})), "?");                  // a high surrogate at the end
}

// In a UTF-8 locale the table converts by itself rather than through
// iconv's UTF-16 module: the same bytes as iconv, "?" where iconv stops.
std::string iconvUtf8Of(const std::string& utf16le) {
    const iconv_t converter = iconv_open("UTF-8", "UTF-16LE");
    std::string text;
    char* in = const_cast<char*>(utf16le.data());
    std::size_t inLeft = utf16le.size();
    while (inLeft > 0) {
        char output[64];
        char* out = output;
        std::size_t outLeft = sizeof output;
        const std::size_t result = iconv(converter, &in, &inLeft, &out, &outLeft);
        text.append(output, static_cast<std::size_t>(out - output));
        if (result != static_cast<std::size_t>(-1) || errno == E2BIG) continue;
        text += '?';  // one unit skipped, as the table skips an unpaired surrogate
        in += 2;
        inLeft -= 2;
    }
    iconv_close(converter);
    return text;
}

TEST_F(StandIns, Utf8LocaleConversionGivesWhatIconvGives) {
    ASSERT_NE(std::setlocale(LC_CTYPE, "C.UTF-8"), nullptr);
    const std::initializer_list<int> cases[] = {
        {'A', 0, 0x7F, 0, 0x80, 0, 0xFF, 0x07, 0x00, 0x08},  // one, two and three bytes
        {0xFF, 0xFF, 0xFE, 0xFF, 0x00, 0xFE},  // noncharacters and U+FE00
        {0x3D, 0xD8, 0x00, 0xDE, 0xFF, 0xDB, 0xFF, 0xDF},  // pairs, the last one U+10FFFF
        {0x00, 0xDC, 'x', 0},  // a low surrogate alone
        {0x3D, 0xD8, 0x3D, 0xD8, 0x00, 0xDE},  // a high one, then a pair
        {0x3D, 0xD8, 'y', 0},  // a high one before a letter
        {0x3D, 0xD8},  // a high one at the end
        {0, 0, 'z', 0},  // NUL is a character too
    };
    for (const auto& units : cases) {
        const std::string utf16le = bytesOf(units);
        EXPECT_EQ(ansiOf(utf16le), iconvUtf8Of(utf16le)) << testing::PrintToString(utf16le);
    }
}

// A USB device or interface coming, going, or getting or losing its driver
// counts; other actions and other subsystems do not, nor a message without
// pairs. A device bound or removed is the last of its change.
TEST(UsbDeviceEvents, OnlyUsbDevicesAndInterfacesChangingCount) {
    struct Case {
        std::string message;
        bool counts;
        bool finishes;
    };
    const std::string device = std::string("\0SUBSYSTEM=usb\0DEVTYPE=usb_device\0", 34);
    const std::string interface = std::string("\0SUBSYSTEM=usb\0DEVTYPE=usb_interface", 37);
    const Case cases[] = {
        {"add@/devices/pci0000:00/usb1/1-2" + std::string(1, '\0') + "ACTION=add" + device, true, false},
        {"remove@/devices/usb1/1-2" + std::string(1, '\0') + "ACTION=remove" + device, true, true},
        {"bind@/devices/usb1/1-2" + std::string(1, '\0') + "ACTION=bind" + device, true, true},
        {"unbind@/devices/usb1/1-2" + std::string(1, '\0') + "ACTION=unbind" + device, true, false},
        {"change@/devices/usb1/1-2" + std::string(1, '\0') + "ACTION=change" + device, false, false},
        {"add@/devices/usb1/1-2/1-2:1.0" + std::string(1, '\0') + "ACTION=unbind" + interface, true, false},
        {"bind@/devices/usb1/1-2/1-2:1.0" + std::string(1, '\0') + "ACTION=bind" + interface, true, false},
        {"remove@/devices/usb1/1-2/1-2:1.0" + std::string(1, '\0') + "ACTION=remove" + interface, true, false},
        {"add@/devices/usb1/1-2/ep_81" + std::string("\0ACTION=add\0SUBSYSTEM=usb_endpoint", 34), false, false},
        {"add@/devices/virtual/net/x" + std::string("\0ACTION=add\0SUBSYSTEM=net", 25), false, false},
        {"ACTION=bindSUBSYSTEM=usbDEVTYPE=usb_device", false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(isUsbDeviceChange(c.message.data(), c.message.size()), c.counts) << c.message;
        EXPECT_EQ(finishesUsbDeviceChange(c.message.data(), c.message.size()), c.finishes) << c.message;
    }
}

// Only the kernel's own messages, whole, are believed: any local process
// can send to the socket, but not with the kernel's credentials.
TEST(UsbDeviceEvents, OnlyTheKernelsWholeMessagesCount) {
    UeventSender kernel;
    kernel.hasCredentials = true;
    kernel.pid = 0;
    kernel.uid = 0;
    kernel.netlinkPort = 0;
    EXPECT_TRUE(isKernelMessage(kernel));
    UeventSender truncated = kernel, noCredentials = kernel, process = kernel, user = kernel, port = kernel;
    truncated.truncated = true;
    noCredentials.hasCredentials = false;
    process.pid = 4242;
    user.uid = 1000;
    port.netlinkPort = 4242;
    for (const UeventSender& other : {truncated, noCredentials, process, user, port}) EXPECT_FALSE(isKernelMessage(other));

    // A process's message, however it is worded, does not count.
    int pair[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_DGRAM | SOCK_NONBLOCK, 0, pair), 0);
    const int passCredentials = 1;
    ASSERT_EQ(setsockopt(pair[0], SOL_SOCKET, SO_PASSCRED, &passCredentials, sizeof passCredentials), 0);
    const std::string forged = "add@/devices/usb1/1-2" + std::string(1, '\0') + "ACTION=add" + std::string("\0SUBSYSTEM=usb\0DEVTYPE=usb_device\0", 34);
    ASSERT_EQ(send(pair[1], forged.data(), forged.size(), 0), static_cast<ssize_t>(forged.size()));
    EXPECT_EQ(readUsbDeviceEvents(pair[0]), DeviceEvents::none);
    close(pair[0]);
    close(pair[1]);
}

// The user's own file first, as on Windows; else a copied tree's own list,
// the first that exists; else the system's.
TEST_F(StandIns, IdFileIsTheUsersOwnElseTheTreesElseTheSystemsList) {
    const std::filesystem::path previous = std::filesystem::current_path();
    HandMadeTree tree;
    HandMadeTree folder;
    useLinuxTable(tree.root);
    std::filesystem::current_path(folder.root);
    std::ofstream(".hidden") << "x";
    std::filesystem::create_directory("folder");
    ::mkfifo("pipe", 0644);
    IdFileBytes bytes;

    for (const char* name : {"Usb-id.txt", ".hidden", "folder", "pipe", "absent"})
        EXPECT_FALSE(platform->idFilePresent(name)) << name;  // no list in the tree or the system
    EXPECT_FALSE(platform->readIdFile("pipe", &bytes));          // refused, not waited on

    // The system's lists serve a tree that has none, the first that exists.
    HandMadeTree system;
    system.writeFile("second/usb.ids", "system\n");
    useSystemUsbIdLists({system.root + "/first/usb.ids", system.root + "/second/usb.ids"});
    EXPECT_TRUE(platform->readIdFile("Usb-id.txt", &bytes));
    EXPECT_EQ(bytes.bytes, "system\n");
    EXPECT_EQ(usbIdListRead, system.root + "/second/usb.ids");

    tree.writeFile("var/lib/usbutils/usb.ids", "usbutils\n");
    EXPECT_TRUE(platform->readIdFile("pipe", &bytes));
    EXPECT_EQ(bytes.bytes, "usbutils\n");
    tree.writeFile("usr/share/hwdata/usb.ids", "hwdata\n");
    EXPECT_TRUE(platform->readIdFile(".hidden", &bytes));
    EXPECT_EQ(bytes.bytes, "hwdata\n");
    tree.writeFile("usr/share/misc/usb.ids", "misc\n");
    EXPECT_TRUE(platform->idFilePresent("folder"));
    EXPECT_TRUE(platform->readIdFile("absent", &bytes));
    EXPECT_EQ(bytes.bytes, "misc\n");

    std::ofstream("Usb-id.txt") << "1d6b  Linux Foundation\n";
    EXPECT_TRUE(platform->readIdFile("Usb-id.txt", &bytes));
    EXPECT_EQ(bytes.bytes, "1d6b  Linux Foundation\n");
    EXPECT_EQ(usbIdListRead, "Usb-id.txt");

    // A system list that is there but cannot be read is the list in use:
    // no names, and no box saying that there is no list.
    std::filesystem::remove("Usb-id.txt");
    std::filesystem::remove(tree.root + "/usr/share/misc/usb.ids");
    ::mkfifo((tree.root + "/usr/share/misc/usb.ids").c_str(), 0644);
    EXPECT_TRUE(platform->idFilePresent("Usb-id.txt"));
    EXPECT_FALSE(platform->readIdFile("Usb-id.txt", &bytes));
    useSystemUsbIdLists({});
    std::filesystem::current_path(previous);
}

}  // namespace
