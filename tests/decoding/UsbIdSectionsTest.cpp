// Names from the ID list's sections, read with the vendor look-up's rules.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fake/FakePlatform.h"
#include "lookup/UsbIdDatabase.h"
#include "lookup/UsbIdSections.h"

namespace {

const char* const sectionList =
    "# C 03  a comment is no line of a section\n"
    "c001  Vendor whose ID starts like a section\n"
    "\t0001  Its product\n"
    "C 03  Human Interface Device\n"
    "\t01  Boot Interface Subclass\n"
    "\t\t01  Keyboard\n"
    "\t\t02  Mouse  \n"
    "\t02  Other subclass\n"
    "C 09  Hub\n"
    "\t00  Unused\n"
    "C 03  A later duplicate\n"
    "HUT 0C  Consumer\n"
    "\t0E9  Volume Increment\n"
    "HID 22  Report\n"
    "L 0009  English\n"
    "\t01  US\n";

class UsbIdSections : public ::testing::Test {
protected:
    void SetUp() override {
        useFreshFakePlatform();
        forgetUsbIdDatabase();
        fakeWorld.idFileBytes = sectionList;
    }
    void TearDown() override { forgetUsbIdDatabase(); }
};

TEST_F(UsbIdSections, NamesComeFromTheFirstMatchingLineAndItsChildren) {
    EXPECT_EQ(usbIdSectionName("C", 0x03), "Human Interface Device");
    EXPECT_EQ(usbIdSectionName("C", 0x03, 0x01), "Boot Interface Subclass");
    EXPECT_EQ(usbIdSectionName("C", 0x03, 0x01, 0x02), "Mouse");
    EXPECT_EQ(usbIdSectionName("C", 0x03, 0x02), "Other subclass");
    // A grandchild of one child is not the next child's; a child ends at the next top line.
    EXPECT_EQ(usbIdSectionName("C", 0x03, 0x02, 0x01), "");
    EXPECT_EQ(usbIdSectionName("C", 0x09, 0x01), "");
    EXPECT_EQ(usbIdSectionName("C", 0x03, 0x00), "");
    // Keys of any width and case; sections by their whole keyword.
    EXPECT_EQ(usbIdSectionName("HUT", 0x0c, 0xe9), "Volume Increment");
    EXPECT_EQ(usbIdSectionName("HID", 0x22), "Report");
    EXPECT_EQ(usbIdSectionName("H", 0x22), "");
    EXPECT_EQ(usbIdSectionName("L", 0x0009, 0x01), "US");
    EXPECT_EQ(usbIdSectionName("C", 0xc001), "");
}

// The names found count their lines as used, so that a capture's list (the
// used lines alone) gives every look-up the same answer, found or not.
TEST_F(UsbIdSections, TheUsedLinesAloneGiveTheSameNames) {
    const auto names = [] {
        return std::vector<std::string>{usbIdVendorName(0xc001), usbIdProductName(0xc001, 0x0001),
                                        usbIdProductName(0xc001, 0x0002), usbIdVendorName(0x000c),
                                        usbIdSectionName("C", 0x03, 0x01, 0x02), usbIdSectionName("C", 0x03, 0x02, 0x01),
                                        usbIdSectionName("C", 0x09, 0x01), usbIdSectionName("HUT", 0x0c, 0xe9),
                                        usbIdSectionName("L", 0x0009), lookupUsbIds("c001", "0001").productName};
    };
    const std::vector<std::string> fromTheList = names();
    EXPECT_EQ(fromTheList[1], "Its product");
    EXPECT_EQ(fromTheList[3], "");  // "C 03" is no vendor line
    EXPECT_EQ(fromTheList[4], "Mouse");
    EXPECT_EQ(fakeWorld.idFileReads, 1);  // loaded once, by whichever look-up came first
    const std::string used = usedUsbIdLines();
    EXPECT_EQ(used,
              "c001  Vendor whose ID starts like a section\n\t0001  Its product\nC 03  Human Interface Device\n"
              "\t01  Boot Interface Subclass\n\t\t02  Mouse  \nHUT 0C  Consumer\n\t0E9  Volume Increment\n"
              "L 0009  English\n");
    forgetUsbIdDatabase();
    fakeWorld.idFileBytes = used;
    EXPECT_EQ(names(), fromTheList);
}

TEST_F(UsbIdSections, NoListGivesNoNames) {
    fakeWorld.idFilePresent = false;
    EXPECT_EQ(usbIdSectionName("C", 0x03), "");
    EXPECT_EQ(usbIdVendorName(0xc001), "");
    EXPECT_EQ(fakeWorld.messageBoxes.size(), 1u);  // the missing list is said once, as for vendor names
    EXPECT_EQ(usbIdSectionName("C", 0x09), "");
    EXPECT_EQ(fakeWorld.messageBoxes.size(), 1u);
}

}  // namespace
