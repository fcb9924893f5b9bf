// The mapping rules on small hand-made trees: one tree per rule, built in a
// temporary folder the way sysfs lays it out.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>

#include "LinuxTableSupport.h"
#include "platform/common/MessageLog.h"
#include "platform/linux/LinuxPlatform.h"
#include "platform/linux/SysfsFiles.h"

namespace {

const char* const hubGuid = "{f18a0e88-c30c-11d0-8815-00a0c906bed8}";

std::string hubName(const std::string& ids, const std::string& sysfsName) {
    return "USB#" + ids + "#" + sysfsName + "#" + hubGuid;
}

// A plain device with one interface and one interrupt endpoint.
std::string plainDescriptors(std::uint8_t iManufacturer, std::uint8_t iProduct, std::uint8_t iSerialNumber) {
    return deviceDescriptor(0, 0x046d, 0xc016, iManufacturer, iProduct, iSerialNumber, 1) +
           configurationDescriptor(1, 0, 1, interfaceDescriptor(0, 0, 1, 3, 0) + endpointDescriptor(0x81, 3, 4, 10));
}

std::string hubDescriptors(std::uint16_t product) {
    return deviceDescriptor(0x09, 0x05e3, product, 0, 1, 0, 1) +
           configurationDescriptor(1, 0, 1, interfaceDescriptor(0, 0, 1, 9, 0) + endpointDescriptor(0x81, 3, 1, 12));
}

std::map<std::string, std::string> attributesOf(const std::string& devnum, const std::string& speed) {
    return {{"busnum", "1"}, {"devnum", devnum}, {"speed", speed}, {"bConfigurationValue", "1"}, {"maxchild", "0"}};
}

std::string pipeAddresses(const USB_NODE_CONNECTION_INFORMATION& record) {
    std::string addresses;
    for (std::uint32_t i = 0; i < record.NumberOfOpenPipes; ++i)
        addresses += std::to_string(record.PipeList[i].EndpointDescriptor.bEndpointAddress) + " ";
    return addresses;
}

TEST(HandMadeTree, HubsTwoDeepOpenByTheirNamesAndAnEmptyPortIsEmpty) {
    HandMadeTree tree;
    const std::string root = tree.addRootHub(1, 2, "480");
    auto hubAttributes = attributesOf("2", "480");
    hubAttributes["maxchild"] = "4";
    hubAttributes["product"] = "USB2.0 Hub";
    const std::string hub = tree.addDevice(root, "1-1", hubDescriptors(0x0610), hubAttributes);
    hubAttributes["devnum"] = "3";
    hubAttributes["maxchild"] = "2";
    const std::string inner = tree.addDevice(hub, "1-1.3", hubDescriptors(0x0608), hubAttributes);
    tree.addDevice(inner, "1-1.3.1", plainDescriptors(1, 2, 0), attributesOf("4", "1.5"));
    useLinuxTable(tree.root);

    const Opened rootHub = openRootHub(0);
    ASSERT_EQ(rootHub.error, 0u);
    USB_NODE_CONNECTION_INFORMATION record;
    ASSERT_EQ(connectionInformation(rootHub.handle, 1, &record), 0u);
    EXPECT_EQ(record.DeviceIsHub, 1);
    ASSERT_EQ(connectionInformation(rootHub.handle, 2, &record), 0u);
    EXPECT_EQ(+record.ConnectionStatus, 0u);

    std::uint32_t error = 1;
    const std::string outerName = connectionName(rootHub.handle, 1, &error);
    EXPECT_EQ(outerName, hubName("VID_05E3&PID_0610", "1-1"));
    const Opened outer = openPath("\\\\.\\" + outerName);
    ASSERT_EQ(outer.error, 0u);
    USB_NODE_INFORMATION node;
    ASSERT_EQ(nodeInformation(outer.handle, &node), 0u);
    EXPECT_EQ(node.HubDescriptor.bNumberOfPorts, 4);
    EXPECT_EQ(node.HubDescriptor.bDescriptorType, 0x29);

    const std::string innerName = connectionName(outer.handle, 3, &error);
    EXPECT_EQ(innerName, hubName("VID_05E3&PID_0608", "1-1.3"));
    const Opened nested = openPath("\\\\.\\" + innerName);
    ASSERT_EQ(nested.error, 0u);
    ASSERT_EQ(connectionInformation(nested.handle, 1, &record), 0u);
    EXPECT_EQ(+record.ConnectionStatus, 1u);
    EXPECT_EQ(record.LowSpeed, 1);
    EXPECT_EQ(+record.DeviceAddress, 4);
    EXPECT_EQ(pipeAddresses(record), "129 ");

    std::int32_t status = 1;
    EXPECT_EQ(registryText("SYSTEM\\ControlSet001\\Enum\\USB\\VID_05E3&PID_0608\\1-1.3", "DeviceDesc", &status),
              "USB2.0 Hub");
    EXPECT_EQ(status, 0);
    registryText("SYSTEM\\ControlSet001\\Enum\\USB\\VID_05E3&PID_0610\\1-1.3", "DeviceDesc", &status);
    EXPECT_EQ(status, 2);  // the IDs must be the hub's own
    registryText("SYSTEM\\ControlSet001\\Enum\\USB\\VID_046D&PID_C016\\1-1.3.1", "DeviceDesc", &status);
    EXPECT_EQ(status, 2);  // not a hub
    for (const Opened& opened : {rootHub, outer, nested}) platform->closeDevice(opened.handle);
}

TEST(HandMadeTree, HubDescriptorWithoutAccessComesFromSysfsWithTheSuperSpeedType) {
    HandMadeTree tree;
    const std::string root = tree.addRootHub(2, 4, "5000");
    auto hubAttributes = attributesOf("2", "5000");
    hubAttributes["maxchild"] = "7";
    tree.addDevice(root, "2-1", hubDescriptors(0x0620), hubAttributes);
    useLinuxTable(tree.root);

    const Opened rootHub = openRootHub(0);
    ASSERT_EQ(rootHub.error, 0u);
    std::uint32_t error = 1;
    const Opened hub = openPath("\\\\.\\" + connectionName(rootHub.handle, 1, &error));
    ASSERT_EQ(hub.error, 0u);
    USB_NODE_INFORMATION node;
    ASSERT_EQ(nodeInformation(hub.handle, &node), 0u);
    EXPECT_EQ(node.HubDescriptor.bDescriptorType, 0x2A);
    EXPECT_EQ(node.HubDescriptor.bNumberOfPorts, 7);
    EXPECT_EQ(node.HubDescriptor.bDescriptorLength, 0);  // sysfs gives the port count only
    platform->closeDevice(hub.handle);
    platform->closeDevice(rootHub.handle);
}

TEST(HandMadeTree, TwoConfigurationsTheSecondActive) {
    HandMadeTree tree;
    const std::string root = tree.addRootHub(1, 1, "480");
    const std::string first = configurationDescriptor(
        1, 4, 1, interfaceDescriptor(0, 0, 1, 0xFF, 5) + endpointDescriptor(0x81, 2, 512, 0));
    const std::string second = configurationDescriptor(
        2, 6, 1,
        interfaceDescriptor(0, 0, 2, 0xFF, 7) + endpointDescriptor(0x82, 2, 512, 0) + endpointDescriptor(0x03, 2, 512, 0));
    auto attributes = attributesOf("2", "480");
    attributes["bConfigurationValue"] = "2";
    attributes["configuration"] = "Second";
    const std::string device =
        tree.addDevice(root, "1-1", deviceDescriptor(0, 0x1234, 0x5678, 0, 0, 0, 2) + first + second, attributes);
    tree.writeFile(tree.addInterface(device, "1-1:2.0", 0) + "/interface", "Second interface\n");
    useLinuxTable(tree.root);

    const Opened hub = openRootHub(0);
    USB_NODE_CONNECTION_INFORMATION record;
    ASSERT_EQ(connectionInformation(hub.handle, 1, &record), 0u);
    EXPECT_EQ(record.CurrentConfigurationValue, 2);
    EXPECT_EQ(pipeAddresses(record), "130 3 ");  // the active configuration's, in order

    USB_DESCRIPTOR_REQUEST request;
    ASSERT_EQ(descriptorRequest(hub.handle, 1, 0x0200, 0, &request), 0u);
    EXPECT_EQ(std::memcmp(request.Data, first.data(), first.size()), 0);
    EXPECT_EQ(request.Data[first.size()], 0);  // ends before the second configuration
    ASSERT_EQ(descriptorRequest(hub.handle, 1, 0x0201, 0, &request), 0u);
    EXPECT_EQ(std::memcmp(request.Data, second.data(), second.size()), 0);

    // sysfs holds the second configuration's strings, which the first one's indices must not get.
    for (const std::uint16_t wValue : {std::uint16_t{0x0304}, std::uint16_t{0x0305}, std::uint16_t{0x0306}, std::uint16_t{0x0307}})
        EXPECT_EQ(descriptorRequest(hub.handle, 1, wValue, 0x0409, &request), 5u) << wValue;
    platform->closeDevice(hub.handle);
}

TEST(HandMadeTree, CurrentAlternateSettingGivesPipesAndInterfaceString) {
    HandMadeTree tree;
    const std::string root = tree.addRootHub(1, 1, "480");
    const std::string configuration = configurationDescriptor(
        1, 0, 1,
        interfaceDescriptor(0, 0, 1, 1, 7) + endpointDescriptor(0x81, 1, 0, 1) +
            interfaceDescriptor(0, 1, 2, 1, 8) + endpointDescriptor(0x82, 1, 192, 1) +
            bytesOf({6, 0x30, 0, 0, 0, 0}) + endpointDescriptor(0x02, 1, 192, 1));
    const std::string device = tree.addDevice(root, "1-1", deviceDescriptor(0, 0x1234, 0x5678, 0, 0, 0, 1) + configuration,
                                              attributesOf("2", "12"));
    tree.writeFile(tree.addInterface(device, "1-1:1.0", 1) + "/interface", "Streaming\n");
    useLinuxTable(tree.root);

    const Opened hub = openRootHub(0);
    USB_NODE_CONNECTION_INFORMATION record;
    ASSERT_EQ(connectionInformation(hub.handle, 1, &record), 0u);
    EXPECT_EQ(pipeAddresses(record), "130 2 ");
    USB_DESCRIPTOR_REQUEST request;
    ASSERT_EQ(descriptorRequest(hub.handle, 1, 0x0308, 0x0409, &request), 0u);
    EXPECT_EQ(stringText(request), "Streaming");
    EXPECT_EQ(descriptorRequest(hub.handle, 1, 0x0307, 0x0409, &request), 5u);  // not the current setting
    platform->closeDevice(hub.handle);
}

TEST(HandMadeTree, MissingStringsAreDeniedAndSharedIndicesTakeTheFirstFileThatExists) {
    HandMadeTree tree;
    const std::string root = tree.addRootHub(1, 1, "480");
    auto attributes = attributesOf("2", "12");
    attributes["product"] = "Gadget \xC3\xA9";  // UTF-8 in sysfs
    tree.addDevice(root, "1-1", plainDescriptors(1, 1, 3), attributes);
    useLinuxTable(tree.root);

    const Opened hub = openRootHub(0);
    USB_DESCRIPTOR_REQUEST request;
    ASSERT_EQ(descriptorRequest(hub.handle, 1, 0x0301, 0x0409, &request), 0u);
    EXPECT_EQ(request.Data[0], 2 + 2 * 8);
    EXPECT_EQ(request.Data[16], 0xE9);  // U+00E9 in UTF-16LE
    EXPECT_EQ(request.Data[17], 0x00);
    EXPECT_EQ(descriptorRequest(hub.handle, 1, 0x0303, 0x0409, &request), 5u);  // no serial file
    EXPECT_EQ(descriptorRequest(hub.handle, 1, 0x0300, 0, &request), 5u);
    platform->closeDevice(hub.handle);
}

TEST(HandMadeTree, LongStringsAreCutToOneDescriptor) {
    HandMadeTree tree;
    const std::string root = tree.addRootHub(1, 1, "480");
    auto attributes = attributesOf("2", "12");
    attributes["product"] = std::string(125, 'x') + "\xF0\x9F\x98\x80" + "tail";  // a pair across the limit
    tree.addDevice(root, "1-1", plainDescriptors(0, 2, 0), attributes);
    useLinuxTable(tree.root);

    const Opened hub = openRootHub(0);
    USB_DESCRIPTOR_REQUEST request;
    ASSERT_EQ(descriptorRequest(hub.handle, 1, 0x0302, 0x0409, &request), 0u);
    EXPECT_EQ(request.Data[0], 2 + 2 * 125);  // the half pair is dropped
    platform->closeDevice(hub.handle);
}

TEST(HandMadeTree, BusesCountInNumericOrder) {
    HandMadeTree tree;
    for (const std::uint32_t bus : {10u, 2u, 9u, 1u}) tree.addRootHub(bus, 1, "480");
    useLinuxTable(tree.root);
    const char* const expected[] = {"0001", "0002", "0009", "0010"};
    for (int n = 0; n < 4; ++n) {
        const Opened controller = openPath("\\\\.\\HCD" + std::to_string(n));
        ASSERT_EQ(controller.error, 0u);
        std::uint32_t error = 1;
        EXPECT_EQ(driverKeyName(controller.handle, &error),
                  std::string("{36fc9e60-c465-11cf-8056-444553540000}\\") + expected[n]);
        platform->closeDevice(controller.handle);
    }
    EXPECT_EQ(openPath("\\\\.\\HCD4").error, 2u);
}

TEST(HandMadeTree, ControllerIsNamedFromTheTreesPciIdList) {
    HandMadeTree tree;
    tree.addRootHub(1, 1, "480");
    tree.writeFile("usr/share/misc/pci.ids",
                   "# excerpt\n1af4  Red Hat, Inc.\n\t000d  Something else\n"
                   "1b36  Red Hat, Inc.\n\t0001  QEMU PCI-PCI bridge\n\t000d  QEMU XHCI Host Controller\n"
                   "\t\t1af4 1100  QEMU Virtual Machine\n");
    useLinuxTable(tree.root);
    std::int32_t status = 1;
    EXPECT_EQ(registryText("system\\currentcontrolset\\control\\class\\{36FC9E60-C465-11CF-8056-444553540000}\\0001",
                           "DriverDesc", &status),
              "Red Hat, Inc. QEMU XHCI Host Controller");
    EXPECT_EQ(status, 0);

    RegistryKey key = 0;
    ASSERT_EQ(platform->registryOpenKey(
                  hkeyLocalMachine, "SYSTEM\\CurrentControlSet\\Control\\Class\\{36fc9e60-c465-11cf-8056-444553540000}\\0001",
                  &key),
              0);
    std::uint8_t small[4] = {};
    std::uint32_t size = sizeof small;
    std::uint32_t type = 0;
    EXPECT_EQ(platform->registryQueryValue(key, "DriverDesc", &type, small, &size), 234);
    EXPECT_EQ(size, 40u);  // the text and its NUL
    platform->registryCloseKey(key);
    EXPECT_EQ(platform->registryQueryValue(key, "DriverDesc", &type, nullptr, &size), 6);
    EXPECT_EQ(platform->registryOpenKey(hkeyCurrentUser, "SYSTEM", &key), 2);
}

const char* const controllerKey =
    "SYSTEM\\CurrentControlSet\\Control\\Class\\{36fc9e60-c465-11cf-8056-444553540000}\\0001";

// A first list that is no regular file, or far too large, is passed over
// for the second one: a FIFO must not stall the scan, /dev/zero must not
// be read until memory runs out, and only the oversized file is worth a
// message (naming it).
TEST(HandMadeTree, PciIdListIsReadOnlyFromARegularFileOfSaneSize) {
    const std::string hwdataList = "1b36  Red Hat, Inc.\n\t000d  QEMU XHCI Host Controller (hwdata)\n";
    struct Case {
        const char* what;
        std::function<void(const std::string& path)> plant;
        bool message;
    };
    const Case cases[] = {
        {"a FIFO", [](const std::string& path) { ASSERT_EQ(mkfifo(path.c_str(), 0644), 0); }, false},
        {"a link to /dev/zero", [](const std::string& path) { std::filesystem::create_symlink("/dev/zero", path); },
         false},
        {"a folder", [](const std::string& path) { std::filesystem::create_directory(path); }, false},
        {"a sparse file past 64 MB",
         [](const std::string& path) {
             std::ofstream(path) << "1b36  Red Hat, Inc.\n\t000d  too large\n";
             std::filesystem::resize_file(path, (64u << 20) + 1);
         },
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        HandMadeTree tree;
        tree.addRootHub(1, 1, "480");
        tree.writeFile("usr/share/hwdata/pci.ids", hwdataList);
        std::filesystem::create_directories(tree.root + "/usr/share/misc");
        const std::string planted = tree.root + "/usr/share/misc/pci.ids";
        c.plant(planted);
        useLinuxTable(tree.root);
        shownMessages.clear();
        std::int32_t status = 1;
        EXPECT_EQ(registryText(controllerKey, "DriverDesc", &status), "Red Hat, Inc. QEMU XHCI Host Controller (hwdata)");
        ASSERT_EQ(shownMessages.size(), c.message ? 1u : 0u);
        if (c.message) {
            EXPECT_NE(shownMessages[0].text.find(planted), std::string::npos) << shownMessages[0].text;
        }
    }
}

// The list is kept between scans only while the file stays the same.
TEST(HandMadeTree, PciIdListChangedBetweenScansIsReadAgain) {
    HandMadeTree tree;
    tree.addRootHub(1, 1, "480");
    tree.writeFile("usr/share/misc/pci.ids", "1b36  Red Hat, Inc.\n\t000d  Old Name\n");
    useLinuxTable(tree.root);
    std::int32_t status = 1;
    EXPECT_EQ(registryText(controllerKey, "DriverDesc", &status), "Red Hat, Inc. Old Name");
    tree.writeFile("usr/share/misc/pci.ids", "1b36  Red Hat, Inc.\n\t000d  Newer Name\n");
    EXPECT_EQ(registryText(controllerKey, "DriverDesc", &status), "Red Hat, Inc. Newer Name");
}

// Broken trees: every request answers, with an error or a missing value.
TEST(HandMadeTree, BadTreesGiveErrorsNotCrashes) {
    HandMadeTree tree;
    const std::string root = tree.addRootHub(1, 8, "480");
    const auto attributes = attributesOf("2", "12");
    tree.addDevice(root, "1-1", plainDescriptors(0, 0, 0).substr(0, 10), attributes);      // truncated
    tree.addDevice(root, "1-2", "", attributes);                                           // empty
    tree.addDevice(root, "1-3", deviceDescriptor(0, 1, 2, 0, 0, 0, 1), attributes);        // no configuration
    tree.addDevice(root, "1-4", plainDescriptors(0, 0, 0).substr(0, 40), attributes);      // cut mid-endpoint
    auto odd = attributes;
    odd["devnum"] = "two";
    odd["bConfigurationValue"] = "";
    tree.addDevice(root, "1-5", plainDescriptors(0, 0, 0), odd);                           // non-numeric, unconfigured
    tree.writeFile(root + "/1-6/speed", "12\n");
    ::mkdir((tree.root + "/" + root + "/1-6/descriptors").c_str(), 0755);                  // not a file
    tree.writeFile(root + "/1-7/speed", "12\n");                                           // no descriptors at all
    const std::string zeroLength = plainDescriptors(0, 0, 0).substr(0, 27) + bytesOf({0, 5, 0x82, 3, 8, 0, 1});
    tree.addDevice(root, "1-8", zeroLength, attributes);                                   // bLength 0 ends the walk
    tree.makeLink("sys/bus/usb/devices/usb3", "usb3");                                     // a link loop
    tree.makeLink("sys/bus/usb/devices/usb4", "/sys/bus/usb/devices/usb1");                // leads out of the tree
    useLinuxTable(tree.root);

    const Opened hub = openRootHub(0);
    ASSERT_EQ(hub.error, 0u);
    struct Case {
        std::uint32_t port;
        std::uint32_t connectionError;
        std::uint32_t pipes;
        std::uint32_t configurationError;
    };
    const Case cases[] = {
        {1, 31, 0, 0}, {2, 31, 0, 0}, {3, 0, 0, 31}, {4, 0, 0, 0},
        {5, 0, 0, 0},  {6, 31, 0, 0}, {7, 2, 0, 0},  {8, 0, 0, 0},
    };
    for (const Case& c : cases) {
        USB_NODE_CONNECTION_INFORMATION record;
        EXPECT_EQ(connectionInformation(hub.handle, c.port, &record), c.connectionError) << c.port;
        if (c.connectionError != 0) continue;
        EXPECT_EQ(+record.NumberOfOpenPipes, c.pipes) << c.port;
        USB_DESCRIPTOR_REQUEST request;
        EXPECT_EQ(descriptorRequest(hub.handle, c.port, 0x0200, 0, &request), c.configurationError) << c.port;
    }
    USB_NODE_CONNECTION_INFORMATION record;
    ASSERT_EQ(connectionInformation(hub.handle, 5, &record), 0u);
    EXPECT_EQ(+record.DeviceAddress, 0);
    EXPECT_EQ(record.CurrentConfigurationValue, 0);
    USB_DESCRIPTOR_REQUEST request;
    ASSERT_EQ(descriptorRequest(hub.handle, 8, 0x0200, 0, &request), 0u);
    EXPECT_EQ(request.Data[9 + 1], 5);  // the bytes after the bad bLength stay, for the report to show
    platform->closeDevice(hub.handle);

    EXPECT_EQ(openPath("\\\\.\\HCD1").error, 1921u);  // usb3 loops
    EXPECT_EQ(openPath("\\\\.\\HCD2").error, 2u);     // usb4 is not inside the tree

    tree.writeFile(root + "/maxchild", "four\n");
    const Opened again = openRootHub(0);
    USB_NODE_INFORMATION node;
    EXPECT_EQ(nodeInformation(again.handle, &node), 31u);
    platform->closeDevice(again.handle);
}

TEST(HandMadeTree, TreesWithoutUsbShowNoControllerAndBadRootsAreRefused) {
    HandMadeTree tree;
    useLinuxTable(tree.root);
    EXPECT_EQ(openPath("\\\\.\\HCD0").error, 2u);

    std::string message;
    EXPECT_FALSE(prepareLinuxPlatform(tree.root + "/nothing-here", &message));
    EXPECT_NE(message.find("nothing-here"), std::string::npos);
    EXPECT_FALSE(prepareLinuxPlatform(tree.root + "/sys/bus", &message));
}

}  // namespace

namespace {

// The kernel's relative links resolved by their names, as the live tree's
// folders are found from the bus links and the class device lists.
TEST(SysfsLinks, TargetsAreJoinedToTheLinksFolderByTheirNames) {
    sysfsRoot = SysfsRoot{};  // the live tree: an absolute target needs no prefix
    const struct {
        const char* folder;
        const char* target;
        const char* path;
    } cases[] = {
        {"/sys/bus/usb/devices", "../../../devices/pci0000:00/0000:00:14.0/usb1",
         "/sys/devices/pci0000:00/0000:00:14.0/usb1"},
        {"/sys/dev/char", "../../devices/virtual/tty/./tty0", "/sys/devices/virtual/tty/tty0"},
        {"/sys/class/net", "..//../devices/a//net/usb0/", "/sys/devices/a/net/usb0"},
        {"/sys", "../../../../x", "/x"},  // nothing above the top
        {"/sys/bus", "/sys/devices/usb2", "/sys/devices/usb2"},
    };
    for (const auto& c : cases) EXPECT_EQ(linkedPath(c.folder, c.target), c.path) << c.target;
}

}  // namespace
