// The device answers decide what every controller, port and device report
// shows, so each rule is checked on the record bytes the scan would read.
#include <gtest/gtest.h>

#include <cstring>

#include "platform/UsbRecords.h"
#include "platform/simulated/SimulatedPlatform.h"

namespace {

const char* const machine = R"({
  "devices": {
    "\\\\.\\HCD0": {
      "driverKeyName": "{36fc9e60}\\0000",
      "rootHubName": {"hex": "0a 00 00 00 41 00"}
    },
    "\\\\.\\HCD1": {"openError": 5, "openLastError": 7},
    "\\\\.\\HCD2": {"openLastError": 7, "driverKeyName": {"error": 1167}},
    "\\\\.\\Caf\u00e9": {},
    "\\\\.\\HUB": {
      "nodeInformation": {"bDescriptorLength": 9, "bDescriptorType": 41, "bNumberOfPorts": 4,
                          "wHubCharacteristics": 4660, "bPowerOnToPowerGood": 50, "bHubControlCurrent": 100},
      "ports": {
        "1": {"connectionInformation": {"connectionStatus": 0}, "connectionName": "HUB2"},
        "2": {
          "connectionInformation": {
            "deviceDescriptor": "12 01 00 02", "currentConfigurationValue": 257, "lowSpeed": 1,
            "deviceIsHub": 0, "deviceAddress": 74565, "connectionStatus": -1,
            "pipes": [{"endpoint": "07 05 81 03 08 00 0a 99", "scheduleOffset": 3},
                      {"endpoint": "07 05 02"}]
          },
          "descriptors": {
            "0300:0000": "04 03 09 04",
            "0302:040A": {"hex": "06 03 41 00 42 00"},
            "0303:0409": {"error": 21}
          }
        },
        "3": {"connectionInformation": {"hex": "ff ee"}},
        "4": {"connectionInformation": {"error": 1167}}
      }
    },
    "\\\\.\\BARE": {"ports": {"1": {}}}
  }
})";

class SimulatedDevicesTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string message;
        ASSERT_TRUE(loadSimulatedMachineText(machine, "devices.json", &message)) << message;
    }
    DeviceHandle open(const char* path) {
        const DeviceHandle handle = simulatedPlatform.openDevice(path, &lastError);
        EXPECT_NE(handle, invalidHandleValue) << path;
        return handle;
    }
    // Sends a request on a record first filled with 0xAA, so that untouched bytes show.
    template <typename Record>
    bool request(DeviceHandle device, std::uint32_t code, Record& record, std::uint32_t connectionIndex = 0) {
        std::memset(&record, 0xAA, sizeof record);
        if (connectionIndex != 0) std::memcpy(&record, &connectionIndex, 4);
        return simulatedPlatform.ioControl(device, code, &record, sizeof record, &lastError);
    }
    USB_DESCRIPTOR_REQUEST descriptorRequest(DeviceHandle hub, std::uint32_t port, std::uint16_t wValue,
                                             std::uint16_t wIndex, bool* ok) {
        USB_DESCRIPTOR_REQUEST record;
        std::memset(&record, 0xAA, sizeof record);
        record.ConnectionIndex = port;
        record.SetupPacket = USB_SETUP_PACKET{0x80, 6, wValue, wIndex, 255};
        *ok = simulatedPlatform.ioControl(hub, IOCTL_USB_GET_DESCRIPTOR_FROM_NODE_CONNECTION, &record, sizeof record,
                                          &lastError);
        return record;
    }
    std::uint32_t lastError = 12345;
};

// A packed record's field by value: a reference to it could be misaligned.
template <typename T>
T field(T value) {
    return value;
}

bool allBytesAre(const void* bytes, std::size_t count, unsigned char value) {
    for (std::size_t i = 0; i < count; ++i)
        if (static_cast<const unsigned char*>(bytes)[i] != value) return false;
    return true;
}

TEST_F(SimulatedDevicesTest, OpensListedPathsExactlyAndGivesTheirLastError) {
    struct Case {
        const char* path;
        bool opens;
        std::uint32_t lastError;
    };
    const Case cases[] = {
        {"\\\\.\\HCD0", true, 0},
        {"\\\\.\\hcd0", false, 2},       // case counts
        {"\\\\.\\HCD9", false, 2},       // not listed
        {"\\\\.\\HCD1", false, 5},       // openError wins over openLastError
        {"\\\\.\\HCD2", true, 7},        // a valid handle with a last error
        {"\\\\.\\Caf\xE9", true, 0},     // the key in Windows-1252
        {"\\\\.\\Caf\xC3\xA9", false, 2},
    };
    for (const Case& c : cases) {
        lastError = 12345;
        const DeviceHandle handle = simulatedPlatform.openDevice(c.path, &lastError);
        EXPECT_EQ(handle != invalidHandleValue, c.opens) << c.path;
        EXPECT_NE(handle, 0xFFFFFFFFu) << c.path;
        EXPECT_EQ(lastError, c.lastError) << c.path;
        simulatedPlatform.closeDevice(handle);
    }
}

TEST_F(SimulatedDevicesTest, RequestsOnInvalidOrClosedHandlesFailWith6) {
    USB_HCD_DRIVERKEY_NAME name;
    EXPECT_FALSE(request(invalidHandleValue, IOCTL_GET_HCD_DRIVERKEY_NAME, name));
    EXPECT_EQ(lastError, 6u);
    const DeviceHandle controller = open("\\\\.\\HCD0");
    EXPECT_TRUE(request(controller, IOCTL_GET_HCD_DRIVERKEY_NAME, name));
    simulatedPlatform.closeDevice(controller);
    simulatedPlatform.closeDevice(invalidHandleValue);  // harmless
    EXPECT_FALSE(request(controller, IOCTL_GET_HCD_DRIVERKEY_NAME, name));
    EXPECT_EQ(lastError, 6u);
    EXPECT_TRUE(allBytesAre(&name, sizeof name, 0xAA));
}

TEST_F(SimulatedDevicesTest, NameTextIsUtf16WithNulAndActualLength) {
    const DeviceHandle controller = open("\\\\.\\HCD0");
    USB_HCD_DRIVERKEY_NAME name;
    ASSERT_TRUE(request(controller, IOCTL_GET_HCD_DRIVERKEY_NAME, name));
    const char expected[] = "{\0003\0006\000f\000c\0009\000e\0006\0000\000}\000\\\0000\0000\0000\0000\000\0\0";
    EXPECT_EQ(field(name.ActualLength), 4u + 32u);
    EXPECT_EQ(std::memcmp(name.DriverKeyName, expected, 32), 0);
    EXPECT_TRUE(allBytesAre(name.DriverKeyName + 32, sizeof name.DriverKeyName - 32, 0xAA));

    // The same code on an 80-byte record asks a hub, not the controller.
    USB_ROOT_HUB_NAME rootHub;
    ASSERT_TRUE(request(controller, IOCTL_USB_GET_ROOT_HUB_NAME, rootHub));  // {"hex": ...}: from byte 0
    EXPECT_EQ(field(rootHub.ActualLength), 10u);
    EXPECT_EQ(std::memcmp(rootHub.RootHubName, "A\0", 2), 0);
    EXPECT_EQ(field(rootHub.RootHubName[2]), 0xAA);
    USB_NODE_INFORMATION node;
    EXPECT_FALSE(request(controller, IOCTL_USB_GET_NODE_INFORMATION, node));
    EXPECT_EQ(lastError, 31u);
}

TEST_F(SimulatedDevicesTest, LongNamesAreCutAt127CodeUnitsAndKeepTheirFullLength) {
    std::string message;
    const std::string longName(200, 'x');
    const std::string text = R"({"devices": {"\\\\.\\H": {"rootHubName": ")" + longName + R"(\ud83d\ude00"},
        "\\\\.\\S": {"rootHubName": "\ud83d\ude00\u00e9", "ports": {"7": {"connectionName": "N"}}}}})";
    ASSERT_TRUE(loadSimulatedMachineText(text, "long.json", &message)) << message;
    USB_ROOT_HUB_NAME name;
    ASSERT_TRUE(request(open("\\\\.\\H"), IOCTL_USB_GET_ROOT_HUB_NAME, name));
    EXPECT_EQ(field(name.ActualLength), 4u + 2u * (200 + 2 + 1));
    EXPECT_EQ(field(name.RootHubName[252]), 'x');
    EXPECT_EQ(field(name.RootHubName[253]), 0);
    EXPECT_EQ(field(name.RootHubName[254]), 0xAA);  // the odd last byte holds no unit

    const DeviceHandle other = open("\\\\.\\S");
    ASSERT_TRUE(request(other, IOCTL_USB_GET_ROOT_HUB_NAME, name));  // a surrogate pair and one BMP unit
    EXPECT_EQ(std::memcmp(name.RootHubName, "\x3D\xD8\x00\xDE\xE9\x00\x00\x00", 8), 0);
    EXPECT_EQ(field(name.ActualLength), 12u);
    USB_NODE_CONNECTION_NAME connection;
    ASSERT_TRUE(request(other, IOCTL_USB_GET_NODE_CONNECTION_NAME, connection, 7));
    EXPECT_EQ(field(connection.ConnectionIndex), 7u);
    EXPECT_EQ(field(connection.ActualLength), 8u + 4u);
    EXPECT_EQ(std::memcmp(connection.NodeName, "N\0\0\0", 4), 0);
}

TEST_F(SimulatedDevicesTest, NodeInformationFromFieldsWritesAll80Bytes) {
    USB_NODE_INFORMATION node;
    ASSERT_TRUE(request(open("\\\\.\\HUB"), IOCTL_USB_GET_NODE_INFORMATION, node));
    const unsigned char expected[80] = {0, 0, 0, 0, 9, 41, 4, 0x34, 0x12, 50, 100};
    EXPECT_EQ(std::memcmp(&node, expected, 80), 0);
}

TEST_F(SimulatedDevicesTest, ConnectionInformationFromFields) {
    USB_NODE_CONNECTION_INFORMATION info;
    ASSERT_TRUE(request(open("\\\\.\\HUB"), IOCTL_USB_GET_NODE_CONNECTION_INFORMATION, info, 2));
    EXPECT_EQ(field(info.ConnectionIndex), 2u);
    const unsigned char descriptor[18] = {0x12, 0x01, 0x00, 0x02};  // padded to 18
    EXPECT_EQ(std::memcmp(&info.DeviceDescriptor, descriptor, 18), 0);
    EXPECT_EQ(field(info.CurrentConfigurationValue), 1);  // 257 cut to 8 bits
    EXPECT_EQ(field(info.LowSpeed), 1);
    EXPECT_EQ(field(info.DeviceIsHub), 0);
    EXPECT_EQ(field(info.DeviceAddress), 0x2345);  // 0x12345 cut to 16 bits
    EXPECT_EQ(field(info.NumberOfOpenPipes), 2u);  // len(pipes)
    EXPECT_EQ(field(info.ConnectionStatus), 0xFFFFFFFFu);
    EXPECT_EQ(std::memcmp(&info.PipeList[0], "\x07\x05\x81\x03\x08\x00\x0a\x03\x00\x00\x00", 11), 0);  // endpoint cut to 7
    EXPECT_EQ(std::memcmp(&info.PipeList[1], "\x07\x05\x02\x00\x00\x00\x00\x00\x00\x00\x00", 11), 0);  // padded
    EXPECT_TRUE(allBytesAre(&info.PipeList[2], sizeof info - 35 - 22, 0xAA));
}

TEST_F(SimulatedDevicesTest, PipesAreCutAt32AndTheCountIsTheMachines) {
    std::string pipes;
    for (int i = 0; i < 40; ++i) pipes += std::string(i ? "," : "") + R"({"endpoint": "07 05", "scheduleOffset": )" + std::to_string(i) + "}";
    std::string message;
    const std::string text = R"({"devices": {"\\\\.\\H": {"ports": {
        "1": {"connectionInformation": {"pipes": [)" + pipes + R"(]}},
        "2": {"connectionInformation": {"numberOfOpenPipes": 5, "pipes": [{}]}}}}}})";
    ASSERT_TRUE(loadSimulatedMachineText(text, "pipes.json", &message)) << message;
    const DeviceHandle hub = open("\\\\.\\H");
    USB_NODE_CONNECTION_INFORMATION info;
    ASSERT_TRUE(request(hub, IOCTL_USB_GET_NODE_CONNECTION_INFORMATION, info, 1));
    EXPECT_EQ(field(info.NumberOfOpenPipes), 40u);
    EXPECT_EQ(field(info.PipeList[31].ScheduleOffset), 31u);
    ASSERT_TRUE(request(hub, IOCTL_USB_GET_NODE_CONNECTION_INFORMATION, info, 2));
    EXPECT_EQ(field(info.NumberOfOpenPipes), 5u);
    EXPECT_TRUE(allBytesAre(&info.PipeList[0], 11, 0));
    EXPECT_TRUE(allBytesAre(&info.PipeList[1], sizeof info - 35 - 11, 0xAA));
}

TEST_F(SimulatedDevicesTest, FailuresAndMissingAnswersWriteNothing) {
    const DeviceHandle hub = open("\\\\.\\HUB");
    const DeviceHandle bare = open("\\\\.\\BARE");
    struct Case {
        DeviceHandle device;
        std::uint32_t code;
        std::uint32_t port;
        std::uint32_t error;
    };
    const Case cases[] = {
        {open("\\\\.\\HCD2"), IOCTL_GET_HCD_DRIVERKEY_NAME, 0, 1167},  // {"error": N}
        {bare, IOCTL_GET_HCD_DRIVERKEY_NAME, 0, 31},                   // no such answer
        {bare, IOCTL_USB_GET_ROOT_HUB_NAME, 0, 31},
        {bare, IOCTL_USB_GET_NODE_CONNECTION_INFORMATION, 1, 31},      // port without it
        {bare, IOCTL_USB_GET_NODE_CONNECTION_NAME, 1, 31},
        {hub, IOCTL_USB_GET_NODE_CONNECTION_INFORMATION, 4, 1167},
        {hub, IOCTL_USB_GET_NODE_CONNECTION_INFORMATION, 9, 31},       // unlisted port
        {hub, IOCTL_USB_GET_NODE_CONNECTION_NAME, 2, 31},
        {hub, 0x220000, 1, 1},                                         // unknown code
    };
    for (const Case& c : cases) {
        USB_NODE_CONNECTION_INFORMATION record;
        lastError = 0;
        EXPECT_FALSE(request(c.device, c.code, record, c.port)) << std::hex << c.code << " port " << c.port;
        EXPECT_EQ(lastError, c.error) << std::hex << c.code << " port " << c.port;
        EXPECT_TRUE(allBytesAre(reinterpret_cast<unsigned char*>(&record) + 4, sizeof record - 4, 0xAA));
    }
}

TEST_F(SimulatedDevicesTest, HexConnectionInformationStartsAtTheRecordsFirstByte) {
    USB_NODE_CONNECTION_INFORMATION info;
    ASSERT_TRUE(request(open("\\\\.\\HUB"), IOCTL_USB_GET_NODE_CONNECTION_INFORMATION, info, 3));
    const unsigned char* bytes = reinterpret_cast<const unsigned char*>(&info);
    EXPECT_EQ(bytes[0], 0xFF);
    EXPECT_EQ(bytes[1], 0xEE);
    EXPECT_EQ(bytes[2], 0);  // the rest of ConnectionIndex 3, as the caller set it
    EXPECT_TRUE(allBytesAre(bytes + 4, sizeof info - 4, 0xAA));
}

TEST_F(SimulatedDevicesTest, DescriptorsByCaseFreeKeyIntoTheDataArea) {
    const DeviceHandle hub = open("\\\\.\\HUB");
    bool ok = false;
    USB_DESCRIPTOR_REQUEST answer = descriptorRequest(hub, 2, 0x0302, 0x040A, &ok);
    ASSERT_TRUE(ok);
    EXPECT_EQ(std::memcmp(answer.Data, "\x06\x03\x41\x00\x42\x00", 6), 0);  // {"hex"} here is data too
    EXPECT_TRUE(allBytesAre(answer.Data + 6, sizeof answer.Data - 6, 0xAA));
    EXPECT_EQ(field(answer.SetupPacket.wValue), 0x0302);

    answer = descriptorRequest(hub, 2, 0x0303, 0x0409, &ok);
    EXPECT_FALSE(ok);
    EXPECT_EQ(lastError, 21u);
    EXPECT_TRUE(allBytesAre(answer.Data, sizeof answer.Data, 0xAA));
    descriptorRequest(hub, 2, 0x0200, 0x0000, &ok);  // not listed
    EXPECT_FALSE(ok);
    EXPECT_EQ(lastError, 31u);
    descriptorRequest(hub, 9, 0x0300, 0x0000, &ok);  // port not listed
    EXPECT_FALSE(ok);
    EXPECT_EQ(lastError, 31u);
}

TEST_F(SimulatedDevicesTest, DescriptorBytesPastTheDataAreaAreDropped) {
    std::string hex;
    for (int i = 0; i < 300; ++i) hex += "5a";
    std::string message;
    ASSERT_TRUE(loadSimulatedMachineText(R"({"devices": {"\\\\.\\H": {"ports": {"1": {"descriptors": {"0200:0000": ")" +
                                             hex + R"("}}}}}})", "long.json", &message))
        << message;
    bool ok = false;
    const USB_DESCRIPTOR_REQUEST answer = descriptorRequest(open("\\\\.\\H"), 1, 0x0200, 0, &ok);
    ASSERT_TRUE(ok);
    EXPECT_TRUE(allBytesAre(answer.Data, sizeof answer.Data, 0x5A));
    EXPECT_EQ(field(answer.ConnectionIndex), 1u);
}

}  // namespace
