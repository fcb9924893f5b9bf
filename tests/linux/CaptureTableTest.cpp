// The Linux table over the real capture a_small: one xHCI controller with
// its USB 2.0 root hub (keyboard on port 1, mouse on port 2) and its USB 3.0
// root hub. The expected bytes are those of lsusb-v.txt and the descriptor
// files of the same machine.
#include <gtest/gtest.h>

#include <cstring>

#include "LinuxTableSupport.h"

namespace {

class CaptureTable : public ::testing::Test {
protected:
    void SetUp() override { useLinuxTable(captureRoot()); }
};

TEST_F(CaptureTable, ControllersAreTheBusesInOrderAndTheNextNameIsAbsent) {
    const Opened first = openPath("\\\\.\\HCD0");
    const Opened second = openPath("\\\\.\\HCD1");
    const Opened third = openPath("\\\\.\\HCD2");
    ASSERT_EQ(first.error, 0u);
    ASSERT_EQ(second.error, 0u);
    EXPECT_EQ(third.handle, invalidHandleValue);
    EXPECT_EQ(third.error, 2u);

    std::uint32_t error = 1;
    EXPECT_EQ(driverKeyName(first.handle, &error), "{36fc9e60-c465-11cf-8056-444553540000}\\0001");
    EXPECT_EQ(rootHubName(first.handle, &error), "USB#ROOT_HUB20#usb1#{f18a0e88-c30c-11d0-8815-00a0c906bed8}");
    EXPECT_EQ(rootHubName(second.handle, &error), "USB#ROOT_HUB30#usb2#{f18a0e88-c30c-11d0-8815-00a0c906bed8}");
    EXPECT_EQ(error, 0u);

    USB_HCD_DRIVERKEY_NAME record{};
    platform->ioControl(first.handle, IOCTL_GET_HCD_DRIVERKEY_NAME, &record, sizeof record, &error);
    EXPECT_EQ(+record.ActualLength, 4u + 2u * (43u + 1u));  // the length field, then the name in UTF-16 with its NUL
    platform->closeDevice(first.handle);
    platform->closeDevice(second.handle);
}

TEST_F(CaptureTable, RootHubDescriptorsComeFromSysfsWithoutAccess) {
    struct Case {
        int controller;
        std::uint8_t type;
    };
    for (const Case& c : {Case{0, 0x29}, Case{1, 0x2A}}) {
        const Opened hub = openRootHub(c.controller);
        ASSERT_EQ(hub.error, 0u) << c.controller;
        USB_NODE_INFORMATION record;
        std::memset(&record, 0xEE, sizeof record);
        ASSERT_EQ(nodeInformation(hub.handle, &record), 0u);
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(&record);
        EXPECT_EQ(bytes[hubDescriptorOffset + 1], c.type);
        EXPECT_EQ(bytes[hubDescriptorOffset + 2], 4);  // maxchild
        for (std::size_t i = 0; i < sizeof record; ++i) {
            const bool answered = i == hubDescriptorOffset + 1u || i == hubDescriptorOffset + 2u;
            EXPECT_TRUE(answered || bytes[i] == 0) << i;
        }
        platform->closeDevice(hub.handle);
    }
}

TEST_F(CaptureTable, PortsShowKeyboardMouseAndEmptyPorts) {
    const Opened hub = openRootHub(0);
    ASSERT_EQ(hub.error, 0u);

    USB_NODE_CONNECTION_INFORMATION keyboard;
    ASSERT_EQ(connectionInformation(hub.handle, 1, &keyboard), 0u);
    const std::string keyboardDescriptor = bytesOf({0x12, 0x01, 0x00, 0x02, 0, 0, 0, 0x40, 0x27, 0x06, 0x01, 0x00,
                                                    0x00, 0x00, 0x01, 0x04, 0x0b, 0x01});
    EXPECT_EQ(std::memcmp(&keyboard.DeviceDescriptor, keyboardDescriptor.data(), 18), 0);
    EXPECT_EQ(+keyboard.ConnectionIndex, 1u);
    EXPECT_EQ(+keyboard.ConnectionStatus, 1u);
    EXPECT_EQ(keyboard.CurrentConfigurationValue, 1);
    EXPECT_EQ(keyboard.LowSpeed, 0);
    EXPECT_EQ(keyboard.DeviceIsHub, 0);
    EXPECT_EQ(+keyboard.DeviceAddress, 2);
    ASSERT_EQ(+keyboard.NumberOfOpenPipes, 1u);
    const std::string endpoint = bytesOf({0x07, 0x05, 0x81, 0x03, 0x08, 0x00, 0x07});
    EXPECT_EQ(std::memcmp(&keyboard.PipeList[0].EndpointDescriptor, endpoint.data(), 7), 0);
    EXPECT_EQ(+keyboard.PipeList[0].ScheduleOffset, 0u);

    USB_NODE_CONNECTION_INFORMATION mouse;
    ASSERT_EQ(connectionInformation(hub.handle, 2, &mouse), 0u);
    EXPECT_EQ(+mouse.DeviceAddress, 3);
    EXPECT_EQ(mouse.DeviceDescriptor.iSerialNumber, 9);

    USB_NODE_CONNECTION_INFORMATION empty;
    std::memset(&empty, 0xEE, sizeof empty);
    empty.ConnectionIndex = 3;
    std::uint32_t error = 1;
    ASSERT_TRUE(platform->ioControl(hub.handle, IOCTL_USB_GET_NODE_CONNECTION_INFORMATION, &empty, sizeof empty,
                                    &error));
    EXPECT_EQ(+empty.ConnectionStatus, 0u);
    EXPECT_EQ(+empty.NumberOfOpenPipes, 0u);
    EXPECT_EQ(empty.DeviceDescriptor.bLength, 0);
    EXPECT_EQ(+empty.PipeList[0].ScheduleOffset, 0xEEEEEEEEu);  // the driver writes the head only

    USB_NODE_CONNECTION_INFORMATION beyond;
    EXPECT_EQ(connectionInformation(hub.handle, 5, &beyond), 87u);
    EXPECT_EQ(connectionInformation(hub.handle, 0, &beyond), 87u);

    EXPECT_EQ(connectionName(hub.handle, 1, &error), "");  // names are for hubs only
    EXPECT_EQ(error, 0u);
    platform->closeDevice(hub.handle);
}

TEST_F(CaptureTable, ConfigurationRequestGivesTheConfigurationBytes) {
    const Opened hub = openRootHub(0);
    USB_DESCRIPTOR_REQUEST record;
    ASSERT_EQ(descriptorRequest(hub.handle, 1, 0x0200, 0, &record), 0u);
    const std::string configuration = bytesOf({0x09, 0x02, 0x22, 0x00, 0x01, 0x01, 0x08, 0xa0, 0x32, 0x09, 0x04, 0x00,
                                               0x00, 0x01, 0x03, 0x01, 0x01, 0x00, 0x09, 0x21, 0x11, 0x01, 0x00, 0x01,
                                               0x22, 0x3f, 0x00, 0x07, 0x05, 0x81, 0x03, 0x08, 0x00, 0x07});
    EXPECT_EQ(std::memcmp(record.Data, configuration.data(), configuration.size()), 0);
    EXPECT_EQ(record.Data[configuration.size()], 0);  // the rest of the area stays zero
    EXPECT_EQ(descriptorRequest(hub.handle, 1, 0x0201, 0, &record), 31u);  // only one configuration
    EXPECT_EQ(descriptorRequest(hub.handle, 3, 0x0200, 0, &record), 1167u);  // empty port
    platform->closeDevice(hub.handle);
}

TEST_F(CaptureTable, StringsComeFromSysfsAndStringZeroIsDenied) {
    const Opened hub = openRootHub(0);
    struct Case {
        std::uint32_t port;
        std::uint16_t wValue;
        std::uint32_t status;
        const char* text;
    };
    const Case cases[] = {
        {1, 0x0300, 5, ""},                           // the language list needs usbfs
        {1, 0x0301, 0, "QEMU"},                       // iManufacturer
        {1, 0x0304, 0, "QEMU USB Keyboard"},          // iProduct
        {1, 0x030B, 0, "68284-0000:00:01.0-1"},       // iSerialNumber
        {1, 0x0308, 0, "HID Keyboard"},               // iConfiguration of the active first configuration
        {1, 0x0302, 5, ""},                           // the device has it, sysfs does not
        {2, 0x0302, 0, "QEMU USB Mouse"},
        {2, 0x0306, 0, "HID Mouse"},
    };
    for (const Case& c : cases) {
        USB_DESCRIPTOR_REQUEST record;
        EXPECT_EQ(descriptorRequest(hub.handle, c.port, c.wValue, 0x0409, &record), c.status) << c.text;
        if (c.status != 0) continue;
        EXPECT_EQ(record.Data[1], 3);
        EXPECT_EQ(record.Data[0], 2 + 2 * std::strlen(c.text));
        EXPECT_EQ(stringText(record), c.text);
    }
    platform->closeDevice(hub.handle);
}

TEST_F(CaptureTable, RegistryNamesTheControllerByItsRootHubWithoutAnIdList) {
    std::int32_t status = 1;
    EXPECT_EQ(registryText("SYSTEM\\CurrentControlSet\\Control\\Class\\{36fc9e60-c465-11cf-8056-444553540000}\\0001",
                           "DriverDesc", &status),
              "xHCI Host Controller");
    EXPECT_EQ(status, 0);
    registryText("SYSTEM\\CurrentControlSet\\Control\\Class\\{36fc9e60-c465-11cf-8056-444553540000}\\0003",
                 "DriverDesc", &status);
    EXPECT_EQ(status, 2);
    registryText("SYSTEM\\CurrentControlSet\\Control\\Class\\{36fc9e60-c465-11cf-8056-444553540000}\\0001",
                 "FriendlyName", &status);
    EXPECT_EQ(status, 2);
}

TEST_F(CaptureTable, HandlesAndNamesThatNameNothingFail) {
    struct Case {
        const char* path;
        std::uint32_t error;
    };
    const Case cases[] = {
        {"\\\\.\\USB#ROOT_HUB30#usb1#{f18a0e88-c30c-11d0-8815-00a0c906bed8}", 2},  // wrong kind for usb1
        {"\\\\.\\USB#VID_0627&PID_0001#1-1#{f18a0e88-c30c-11d0-8815-00a0c906bed8}", 2},  // not a hub
        {"\\\\.\\USB#X#../../..#{f18a0e88-c30c-11d0-8815-00a0c906bed8}", 2},
        {"\\\\.\\HCD", 2},
        {"HCD0", 2},
    };
    for (const Case& c : cases) {
        const Opened opened = openPath(c.path);
        EXPECT_EQ(opened.handle, invalidHandleValue) << c.path;
        EXPECT_EQ(opened.error, c.error) << c.path;
    }
    USB_NODE_INFORMATION record;
    EXPECT_EQ(nodeInformation(invalidHandleValue, &record), 6u);
    const Opened hub = openRootHub(0);
    platform->closeDevice(hub.handle);
    EXPECT_EQ(nodeInformation(hub.handle, &record), 6u);
    platform->closeDevice(invalidHandleValue);
}

}  // namespace
