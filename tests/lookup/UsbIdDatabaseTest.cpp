#include <gtest/gtest.h>

#include "fake/FakePlatform.h"
#include "lookup/UsbIdDatabase.h"

namespace {

class UsbIdDatabaseTest : public ::testing::Test {
protected:
    void SetUp() override {
        useFreshFakePlatform();
        forgetUsbIdDatabase();
    }
    void useIdFile(const std::string& bytes) { fakeWorld.idFileBytes = bytes; }
};

const char* const sampleList =
    "# USB IDs\r\n"
    "#\tcomment with tab\r\n"
    "046d  Logitech, Inc.  \r\n"
    "\tc016  Optical Wheel Mouse \r\n"
    "\tc01a\tM-BQ85 Optical Wheel Mouse\r\n"
    "\t\tc01b  interface line, never a product\r\n"
    "\tc52b  Unifying Receiver\r\n"
    "# a comment ends the vendor's block\r\n"
    "\tc077  M105 Optical Mouse\r\n"
    "04f2  Chicony Electronics Co., Ltd\r\n"
    "\r\n"
    "\t0112  after an empty line\r\n"
    "1d6b  Linux Foundation\r\n"
    "\t0002  2.0 root hub\r\n"
    "046d  second Logitech line\r\n"
    "\tc077  only in the second block\r\n"
    "abcd  lowercase vendor\r\n"
    "ABCE  uppercase vendor\r\n"
    "0627  Adomax Technology Co., Ltd\r\n";

TEST_F(UsbIdDatabaseTest, FindsVendorAndProductInTheFirstMatchingBlock) {
    useIdFile(sampleList);
    struct Case {
        const char* vendor;
        const char* product;
        const char* vendorName;
        const char* productName;
    };
    const Case cases[] = {
        {"046D", "C016", "Logitech, Inc.", "Optical Wheel Mouse"},         // spaces trimmed at both ends
        {"046D", "C01A", "Logitech, Inc.", "\tM-BQ85 Optical Wheel Mouse"}, // a TAB before a name stays
        {"046D", "C01B", "Logitech, Inc.", notInDataFile},                  // two TABs: interface line
        {"046D", "C52B", "Logitech, Inc.", "Unifying Receiver"},
        {"046D", "C077", "Logitech, Inc.", notInDataFile},  // after a comment, and only in a later block
        {"046D", "0002", "Logitech, Inc.", notInDataFile},  // product of another vendor
        {"04F2", "0112", "Chicony Electronics Co., Ltd", notInDataFile},  // an empty line ends the block
        {"1D6B", "0002", "Linux Foundation", "2.0 root hub"},
        {"ABCD", "0000", "lowercase vendor", notInDataFile},
        {"ABCE", "0000", notInDataFile, notInDataFile},  // uppercase IDs in the file never match
        {"0627", "0001", "Adomax Technology Co., Ltd", notInDataFile},  // last line, end of list
        {"FFFF", "FFFF", notInDataFile, notInDataFile},
    };
    for (const Case& c : cases) {
        const UsbIdNames names = lookupUsbIds(c.vendor, c.product);
        EXPECT_EQ(names.vendorName, c.vendorName) << c.vendor << ":" << c.product;
        EXPECT_EQ(names.productName, c.productName) << c.vendor << ":" << c.product;
    }
    EXPECT_EQ(fakeWorld.idFileReads, 1);
    EXPECT_TRUE(fakeWorld.messageBoxes.empty());
}

TEST_F(UsbIdDatabaseTest, MissingFileShowsOneMessageForTheWholeRun) {
    fakeWorld.idFilePresent = false;
    for (int i = 0; i < 3; ++i) {
        const UsbIdNames names = lookupUsbIds("046D", "C016");
        EXPECT_EQ(names.vendorName, notInDataFile);
        EXPECT_EQ(names.productName, notInDataFile);
    }
    fakeWorld.idFilePresent = true;  // created later: not used until the next start
    useIdFile(sampleList);
    EXPECT_EQ(lookupUsbIds("046D", "C016").vendorName, notInDataFile);
    ASSERT_EQ(fakeWorld.messageBoxes.size(), 1u);
    EXPECT_EQ(fakeWorld.messageBoxes[0],
              "Vorlank - Usb-Id file not found|"
              "Usb-Id file not found !\r\n"
              "Please download fom http://www.linux-usb.org/usb.ids\r\n"
              "and save as Usb-id.txt\r\n"
              "So vendor name and product name can be aviaiable.");
    EXPECT_EQ(fakeWorld.idFileReads, 0);
}

TEST_F(UsbIdDatabaseTest, UnreadableEmptyOrCommentOnlyFilesGiveDefaultsSilently) {
    for (const char* bytes : {"", "# only\r\n# comments\r\n"}) {
        forgetUsbIdDatabase();
        useIdFile(bytes);
        EXPECT_EQ(lookupUsbIds("046D", "C016").vendorName, notInDataFile);
    }
    forgetUsbIdDatabase();
    fakeWorld.idFileReadable = false;
    EXPECT_EQ(lookupUsbIds("046D", "C016").vendorName, notInDataFile);
    EXPECT_TRUE(fakeWorld.messageBoxes.empty());
}

TEST_F(UsbIdDatabaseTest, LineEndsAreCrLfCrOrLfAndCtrlZEndsTheText) {
    const char* const forms[] = {
        "046d  Logitech\r\n\tc016  Mouse\r\n",
        "046d  Logitech\r\tc016  Mouse\r",
        "046d  Logitech\n\tc016  Mouse\n",
        "046d  Logitech\n\tc016  Mouse",  // the last line needs no line end
    };
    for (const char* form : forms) {
        forgetUsbIdDatabase();
        useIdFile(form);
        const UsbIdNames names = lookupUsbIds("046D", "C016");
        EXPECT_EQ(names.vendorName, "Logitech") << form;
        EXPECT_EQ(names.productName, "Mouse") << form;
    }
    forgetUsbIdDatabase();
    useIdFile(std::string("046d  Logitech\n\x1a\tc016  Mouse\n"));
    EXPECT_EQ(lookupUsbIds("046D", "C016").productName, notInDataFile);
}

// The lines from the first that starts with head, as a section reader reads them.
std::vector<std::string> sectionFrom(const char* head, int lineCount) {
    std::vector<std::string> lines;
    UsbIdLine line;
    if (!findUsbIdLine(head, &line)) return lines;
    do lines.emplace_back(line.text);
    while (static_cast<int>(lines.size()) < lineCount && usbIdLineAt(line.next, &line));
    return lines;
}

TEST_F(UsbIdDatabaseTest, SectionsAreReadFromTheFirstLineThatStartsWithTheirHead) {
    useIdFile(
        "# C 09  in a comment\r\n"
        "0409  NEC Corp.\r\n"
        "\t55aa  Hub C 09  in a name\r\n"
        "HUTS 07  a longer head\n"
        "HUT 07  Keyboard\n"
        "C 09  Hub\r"
        "\t00  Unused\n"
        "\t01  Single TT\r\n"
        "C 09  a second hub class\n"
        "C 0a  CDC Data\x1a"
        "C 0b  past the end of the text\n");
    struct Case {
        const char* head;
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        {"C 09  ", {"C 09  Hub", "\t00  Unused", "\t01  Single TT", "C 09  a second hub class"}},
        {"C 0a", {"C 0a  CDC Data"}},  // the text ends at Ctrl-Z, and so does its last line
        {"C 0b", {}},
        // A section's head, all of them found in one pass of the list.
        {"HUT ", {"HUT 07  Keyboard", "C 09  Hub", "\t00  Unused", "\t01  Single TT"}},
        {"HUTS ", {"HUTS 07  a longer head", "HUT 07  Keyboard", "C 09  Hub", "\t00  Unused"}},
        {"PHY ", {}},
        {"55aa", {}},  // inside a line, not at its start
        {"Hub\r\n\t00", {}},  // a head never holds a line end
        {"", {}},
    };
    for (const Case& c : cases) EXPECT_EQ(sectionFrom(c.head, 4), c.lines) << c.head;
    EXPECT_EQ(lookupUsbIds("0409", "55AA").productName, "Hub C 09  in a name");
    EXPECT_EQ(fakeWorld.idFileReads, 1);
    // Searched for after a prefix, a head is looked for from the prefix's
    // first line on, with the same answer.
    for (const char* prefix : {"C ", "C 0", "55", "Hub", "HUT "}) {
        forgetUsbIdDatabase();
        sectionFrom(prefix, 1);
        for (const Case& c : cases) EXPECT_EQ(sectionFrom(c.head, 4), c.lines) << prefix << " then " << c.head;
    }
}

TEST_F(UsbIdDatabaseTest, SectionsWithoutAListFindNothingAndSayItOnce) {
    fakeWorld.idFilePresent = false;
    UsbIdLine line;
    EXPECT_FALSE(findUsbIdLine("C 09  ", &line));
    EXPECT_EQ(lookupUsbIds("046D", "C016").vendorName, notInDataFile);
    EXPECT_EQ(fakeWorld.messageBoxes.size(), 1u);
}

std::vector<std::string> linesOf(const std::string& bytes) {
    std::vector<std::string> lines;
    for (const std::string_view line : splitUsbIdLines(bytes)) lines.emplace_back(line);
    return lines;
}

TEST(SplitUsbIdLines, EmptyLinesAndTheLastLine) {
    EXPECT_TRUE(linesOf("").empty());
    EXPECT_EQ(linesOf("a\r\n\r\nb"), (std::vector<std::string>{"a", "", "b"}));
    EXPECT_EQ(linesOf("a\n\nb\n"), (std::vector<std::string>{"a", "", "b"}));
    EXPECT_EQ(linesOf("a\r\r\nb"), (std::vector<std::string>{"a", "", "b"}));
    EXPECT_EQ(linesOf("\n\r"), (std::vector<std::string>{"", ""}));
    EXPECT_EQ(linesOf(std::string("a\0b\x1a", 4)), (std::vector<std::string>{std::string("a\0b", 3)}));
    EXPECT_EQ(linesOf("a\r\x1a\nb"), (std::vector<std::string>{"a"}));
}

}  // namespace
