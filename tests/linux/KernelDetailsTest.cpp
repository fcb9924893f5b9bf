// The kernel's details beside the reports (vorlank-dump --details), over
// hand-made trees that hold one case each and over the real capture.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <regex>

#include "DetailsRun.h"
#include "LinuxTableSupport.h"
#include "platform/linux/ScanView.h"
#include "platform/linux/SysfsFiles.h"
#include "shell/ScanCommands.h"
#include "shell/details/NodeDetails.h"
#include "shell/dump/DumpFormat.h"
#include "support/SimulatedRun.h"

namespace {

using nlohmann::json;

// An interface folder with the attributes sysfs gives, bound to `driver`
// (none when empty); returns its folder.
std::string addInterface(const HandMadeTree& tree, const std::string& device, const std::string& name, int number,
                         int interfaceClass, const std::string& driver) {
    const std::string folder = tree.addInterface(device, name, 0);
    char hex[8];
    std::snprintf(hex, sizeof hex, "%02x\n", number);
    tree.writeFile(folder + "/bInterfaceNumber", hex);
    std::snprintf(hex, sizeof hex, "%02x\n", interfaceClass);
    tree.writeFile(folder + "/bInterfaceClass", hex);
    tree.writeFile(folder + "/bInterfaceSubClass", "06\n");
    tree.writeFile(folder + "/bInterfaceProtocol", "50\n");
    if (!driver.empty()) tree.makeLink(folder + "/driver", "../../../../../../bus/usb/drivers/" + driver);
    return folder;
}

// A class device with a device number, as the kernel makes one below an interface.
void addNode(const HandMadeTree& tree, const std::string& folder, const std::string& devName) {
    tree.writeFile(folder + "/dev", "188:0\n");
    tree.writeFile(folder + "/uevent", "MAJOR=188\nMINOR=0\nDEVNAME=" + devName + "\n");
}

std::string oneInterface(std::uint8_t value, std::uint8_t interfaceClass) {
    return configurationDescriptor(value, 0, 1, interfaceDescriptor(0, 0, 1, interfaceClass, 0) +
                                                    endpointDescriptor(0x81, 3, 8, 10));
}

std::map<std::string, std::string> attributes(const std::string& bus, const std::string& devnum,
                                              const std::string& speed) {
    return {{"busnum", bus}, {"devnum", devnum}, {"speed", speed}, {"bConfigurationValue", "1"},
            {"maxchild", "0"}, {"version", " 2.00"}, {"authorized", "1"}, {"removable", "removable"}};
}

// Every case of the issue in one tree: a storage-and-network device whose
// interfaces have different drivers and one none, a serial adapter, a
// suspended hub, a second configuration active, SuperSpeed Plus lanes, and
// a controller that is no PCI function.
class DetailsTree : public testing::Test {
protected:
    HandMadeTree tree;
    json nodes;

    void SetUp() override {
        const std::string usb1 = tree.addRootHub(1, 4, "480");
        tree.makeLink("sys/devices/pci0000:00/0000:00:01.0/driver", "../../../bus/pci/drivers/xhci_hcd");
        tree.writeFile(usb1 + "/version", " 2.00\n");
        tree.writeFile(usb1 + "/1-0:1.0/usb1-port1/connect_type", "hotplug\n");
        tree.writeFile(usb1 + "/1-0:1.0/usb1-port1/over_current_count", "3\n");
        tree.writeFile("usr/share/misc/usb.ids", "0bda  Maker\nC 08  Mass Storage\nC 09  Hub\n");
        // The vendor is listed, its controller 000d is not.
        tree.writeFile("usr/share/misc/pci.ids", "1b36  Red Hat, Inc.\n\t0001  QEMU PCI-PCI bridge\n");

        const std::string composite = tree.addDevice(
            usb1, "1-1",
            deviceDescriptor(0, 0x0bda, 0x8153, 0, 0, 0, 1) +
                configurationDescriptor(1, 0, 3, interfaceDescriptor(0, 0, 0, 8, 0) + interfaceDescriptor(1, 0, 0, 2, 0) +
                                                     interfaceDescriptor(2, 0, 0, 0xff, 0)),
            attributes("1", "2", "480"));
        tree.writeFile(composite + "/uevent", "MAJOR=189\nMINOR=1\nDEVNAME=bus/usb/001/002\nDEVTYPE=usb_device\n");
        const std::string storage = addInterface(tree, composite, "1-1:1.0", 0, 8, "usb-storage");
        addNode(tree, storage + "/host0/target0:0:0/0:0:0:0/block/sdb", "sdb");
        addNode(tree, storage + "/host0/target0:0:0/0:0:0:0/block/sdb/sdb1", "sdb1");
        const std::string network = addInterface(tree, composite, "1-1:1.1", 1, 2, "cdc_ether");
        tree.writeFile(network + "/net/usb0/uevent", "INTERFACE=usb0\nIFINDEX=3\n");
        addInterface(tree, composite, "1-1:1.2", 2, 0xff, "");

        const std::string serial = tree.addDevice(usb1, "1-2", deviceDescriptor(0, 0x0403, 0x6001, 0, 0, 0, 1) + oneInterface(1, 0xff),
                                                  attributes("1", "3", "12"));
        addNode(tree, addInterface(tree, serial, "1-2:1.0", 0, 0xff, "ftdi_sio") + "/ttyUSB0/tty/ttyUSB0", "ttyUSB0");

        auto hub = attributes("1", "4", "480");
        hub["maxchild"] = "2";
        const std::string hubFolder = tree.addDevice(usb1, "1-3", deviceDescriptor(9, 0x05e3, 0x0610, 0, 0, 0, 1) + oneInterface(1, 9), hub);
        addInterface(tree, hubFolder, "1-3:1.0", 0, 9, "hub");
        tree.writeFile(hubFolder + "/power/runtime_status", "suspended\n");
        tree.writeFile(hubFolder + "/power/control", "auto\n");

        auto second = attributes("1", "5", "480");
        second["bConfigurationValue"] = "2";
        const std::string twoConfigurations = tree.addDevice(
            usb1, "1-4", deviceDescriptor(0, 0x0bda, 0x0001, 0, 0, 0, 2) + oneInterface(1, 0xff) + oneInterface(2, 8), second);
        addInterface(tree, twoConfigurations, "1-4:2.0", 0, 8, "usb-storage");

        const std::string usb2 = tree.addRootHub(2, 1, "10000");
        auto fast = attributes("2", "2", "10000");
        fast["rx_lanes"] = "2";
        fast["tx_lanes"] = "2";
        fast["version"] = " 3.20";
        tree.addDevice(usb2, "2-1", deviceDescriptor(0, 0x0bda, 0x0002, 0, 0, 0, 1) + oneInterface(1, 8), fast);

        // A controller that is a platform device, not a PCI function.
        const std::string usb3 = "sys/devices/platform/dummy_hcd.0/usb3";
        const std::string usb2Folder = tree.root + "/" + usb2;
        std::filesystem::create_directories(tree.root + "/sys/devices/platform/dummy_hcd.0");
        std::filesystem::copy(usb2Folder, tree.root + "/" + usb3, std::filesystem::copy_options::recursive);
        std::filesystem::remove_all(tree.root + "/" + usb3 + "/2-1");
        tree.writeFile(usb3 + "/busnum", "3\n");
        tree.writeFile(usb3 + "/speed", "480\n");
        std::filesystem::rename(tree.root + "/" + usb3 + "/2-0:1.0", tree.root + "/" + usb3 + "/3-0:1.0");
        tree.makeLink("sys/devices/platform/dummy_hcd.0/driver", "../../../bus/platform/drivers/dummy_hcd");
        tree.makeLink("sys/bus/usb/devices/usb3", "../../../devices/platform/dummy_hcd.0/usb3");

        nodes = detailsDump(tree.root);
    }
};

TEST_F(DetailsTree, ControllersWithAndWithoutAPciParent) {
    const json pci = detailsAt(nodes, "controller", 1);
    EXPECT_EQ(pci["usb_version"], "2.00");
    EXPECT_EQ(pci["pci_address"], "0000:00:01.0");
    EXPECT_EQ(pci["pci_vendor"], 0x1b36);
    EXPECT_EQ(pci["pci_device"], 0x000d);
    EXPECT_EQ(pci["driver"], "xhci_hcd");
    EXPECT_EQ(pci["pci_vendor_name"], "Red Hat, Inc.");
    EXPECT_FALSE(pci.contains("pci_device_name"));
    EXPECT_EQ(pci["sysfs_path"], "/sys/devices/pci0000:00/0000:00:01.0/usb1");
    EXPECT_FALSE(pci.contains("host_device"));

    const json platform = detailsAt(nodes, "controller", 3);
    EXPECT_FALSE(platform.contains("pci_address"));
    EXPECT_FALSE(platform.contains("pci_vendor"));
    EXPECT_EQ(platform["host_device"], "dummy_hcd.0");
    EXPECT_EQ(platform["driver"], "dummy_hcd");
}

TEST_F(DetailsTree, PortsGiveWhatTheKernelHasAndNothingElse) {
    const json port1 = detailsAt(nodes, "port", "1-1");
    EXPECT_EQ(port1["connect_type"], "hotplug");
    EXPECT_EQ(port1["over_current_count"], 3);
    EXPECT_EQ(port1["sysfs_path"], "/sys/devices/pci0000:00/0000:00:01.0/usb1/1-0:1.0/usb1-port1");
    // A port without its folder has its path and no guessed values.
    EXPECT_EQ(detailsAt(nodes, "port", "1-2"), (json{{"kind", "port"}, {"port_path", "1-2"}}));
}

// Each interface keeps its own driver, none shows as null, and every node
// the kernel made below an interface is listed: a disk and its partition,
// a network interface, a tty.
TEST_F(DetailsTree, InterfacesWithTheirDriversAndDeviceNodes) {
    const json composite = detailsAt(nodes, "device", "1-1");
    EXPECT_EQ(composite["bus"], 1);
    EXPECT_EQ(composite["device_number"], 2);
    EXPECT_EQ(composite["speed_mbps"], 480);
    EXPECT_EQ(composite["usb_version"], "2.00");
    EXPECT_EQ(composite["usbfs_node"], "/dev/bus/usb/001/002");
    EXPECT_EQ(composite["authorized"], true);
    EXPECT_EQ(composite["removable"], "removable");
    const json& interfaces = composite["interfaces"];
    ASSERT_EQ(interfaces.size(), 3u);
    EXPECT_EQ(interfaces[0], (json{{"name", "1-1:1.0"}, {"number", 0}, {"alternate_setting", 0}, {"class", 8},
                                   {"class_name", "Mass Storage"}, {"subclass", 6}, {"protocol", 0x50},
                                   {"driver", "usb-storage"},
                                   {"device_nodes", {"/dev/sdb", "/dev/sdb1"}}}));
    EXPECT_EQ(interfaces[1]["driver"], "cdc_ether");
    EXPECT_EQ(interfaces[1]["device_nodes"], json({"usb0"}));
    EXPECT_TRUE(interfaces[2]["driver"].is_null());
    EXPECT_EQ(interfaces[2]["device_nodes"], json::array());

    const json serial = detailsAt(nodes, "device", "1-2");
    EXPECT_EQ(serial["speed_mbps"], 12);
    EXPECT_EQ(serial["interfaces"][0]["driver"], "ftdi_sio");
    EXPECT_EQ(serial["interfaces"][0]["device_nodes"], json({"/dev/ttyUSB0"}));
}

TEST_F(DetailsTree, PowerConfigurationAndLanes) {
    const json hub = detailsAt(nodes, "hub", "1-3");
    EXPECT_EQ(hub["runtime_status"], "suspended");
    EXPECT_EQ(hub["power_control"], "auto");
    EXPECT_FALSE(hub.contains("configuration_note"));

    const json second = detailsAt(nodes, "device", "1-4");
    EXPECT_EQ(second["configuration"], 2);
    EXPECT_EQ(second["configuration_note"], "configuration 2 is active; the report shows configuration 1, the first one");
    ASSERT_EQ(second["interfaces"].size(), 1u);
    EXPECT_EQ(second["interfaces"][0]["name"], "1-4:2.0");

    const json fast = detailsAt(nodes, "device", "2-1");
    EXPECT_EQ(fast["speed_mbps"], 10000);
    EXPECT_EQ(fast["rx_lanes"], 2);
    EXPECT_EQ(fast["tx_lanes"], 2);
    EXPECT_EQ(fast["usb_version"], "3.20");
    // Lanes only count from SuperSpeed Plus on.
    EXPECT_FALSE(detailsAt(nodes, "device", "1-1").contains("rx_lanes"));
}

// The text form: the details below the report, the class named from the
// tree's own ID list, no driver as "(none)".
TEST_F(DetailsTree, TextFormShowsEveryInterfaceUnderItsHeading) {
    const std::string text = formatDumpText(false, TerminalBytes::asTheyAre, detailsReportOfNode);
    EXPECT_NE(text.find("Details from the kernel\n"), std::string::npos);
    EXPECT_NE(text.find("Interface 1-1:1.0\n"), std::string::npos) << text;
    EXPECT_NE(text.find("  Class              08\n      "), std::string::npos) << text;
    EXPECT_NE(text.find("  Class name         Mass Storage\n"), std::string::npos) << text;
    EXPECT_NE(text.find("  Driver             (none)\n"), std::string::npos) << text;
    EXPECT_NE(text.find("Speed                480 Mb/s\n"), std::string::npos) << text;
}

// The details are read through the scan's own view of sysfs: a file the
// scan read is not read again (a speed changed after the scan is not
// seen), on every bus, the twelfth too; the view ends with the details.
TEST(KernelDetails, ReadThroughTheScansViewOnEveryBus) {
    static HandMadeTree tree;
    static std::string speedFile;
    for (std::uint32_t bus = 1; bus <= 12; ++bus) tree.addRootHub(bus, 1, "480");
    {
        const std::string usb12 = "sys/devices/pci0000:00/0000:00:02.0/usb12";
        tree.addDevice(usb12, "12-1", deviceDescriptor(0, 0x0bda, 0x0002, 0, 0, 0, 1) + oneInterface(1, 8),
                       attributes("12", "2", "480"));
        speedFile = tree.root + "/" + usb12 + "/12-1/speed";
    }
    const json nodes = detailsDump(tree.root, [] {
        EXPECT_TRUE(scanViewActive());
        std::ofstream(speedFile) << "12\n";
    });
    EXPECT_FALSE(scanViewActive());
    EXPECT_EQ(detailsAt(nodes, "device", "12-1")["speed_mbps"], 480);
    EXPECT_EQ(detailsAt(nodes, "controller", 12)["bus"], 12);
}

// Without details the view still ends with the scan, however many buses.
TEST(KernelDetails, WithoutDetailsTheViewEndsWithTheScan) {
    for (const std::uint32_t buses : {1u, 9u, 10u, 12u}) {
        SCOPED_TRACE(buses);
        HandMadeTree tree;
        for (std::uint32_t bus = 1; bus <= buses; ++bus) tree.addRootHub(bus, 1, "480");
        resetRunState();
        useLinuxTable(tree.root);
        runFirstScan();
        EXPECT_FALSE(scanViewActive());
    }
}

// On the live tree the device nodes come from where the kernel lists its
// class devices (/sys/dev/char, /sys/dev/block, /sys/class/net) rather than
// from a walk below each interface: the same nodes, in the walk's order,
// with the walk's limits.
TEST(KernelDetails, NodesFromTheKernelsListsAreTheWalksNodes) {
    HandMadeTree tree;
    const std::string usb1 = tree.addRootHub(1, 2, "480");
    const std::string device = tree.addDevice(
        usb1, "1-1",
        deviceDescriptor(0, 0x0bda, 0x8153, 0, 0, 0, 1) +
            configurationDescriptor(1, 0, 2, interfaceDescriptor(0, 0, 0, 8, 0) + interfaceDescriptor(1, 0, 0, 3, 0)),
        attributes("1", "2", "480"));
    int minor = 0;
    // A class device with its number, and the kernel's link to it.
    auto numbered = [&](const std::string& folder, const std::string& devName, const char* kind = "char") {
        addNode(tree, folder, devName);
        tree.makeLink("sys/dev/" + std::string(kind) + "/188:" + std::to_string(minor++), "../../" + folder.substr(4));
    };
    const std::string storage = addInterface(tree, device, "1-1:1.0", 0, 8, "usb-storage");
    const std::string disk = storage + "/host0/target0:0:0/0:0:0:0/block/sdb";
    numbered(disk + "/sdb1", "sdb1", "block");  // listed before its disk: the walk's order still holds
    numbered(disk, "sdb", "block");
    numbered(disk + "-x", "sdb-x", "block");  // a sibling whose name runs on past the disk's
    numbered(storage + "/host0/target0:0:0/0:0:0:0/scsi_generic/sg0", "sg0");
    numbered(storage + "/a/b/c/d/e/f/g/h/deep", "too-deep");  // nine folders down
    numbered(storage + "/power/inside", "in-power");
    const std::string input = addInterface(tree, device, "1-1:1.1", 1, 3, "usbhid");
    numbered(input + "/0003:0BDA:8153.0001/hidraw/hidraw0", "hidraw0");
    numbered(input + "/0003:0BDA:8153.0001/input/input3/event3", "input/event3");
    tree.writeFile(input + "/net/usb0/uevent", "INTERFACE=usb0\n");
    tree.makeLink("sys/class/net/usb0", "../../" + input.substr(4) + "/net/usb0");
    numbered("sys/devices/virtual/tty/tty0", "tty0");  // no USB device's

    const json walked = detailsDump(tree.root);
    const json listed = detailsDump(tree.root, [] { sysfsRoot.copiedTree = false; });
    const json interfaces = detailsAt(walked, "device", "1-1")["interfaces"];
    EXPECT_EQ(detailsAt(listed, "device", "1-1")["interfaces"], interfaces);
    EXPECT_EQ(interfaces[0]["device_nodes"], json({"/dev/sdb", "/dev/sdb1", "/dev/sdb-x", "/dev/sg0"}));
    EXPECT_EQ(interfaces[1]["device_nodes"], json({"/dev/hidraw0", "/dev/input/event3", "usb0"}));
}

// The capture against the guest's own lsusb -t: every device's speed and
// every interface's driver and class number.
TEST(KernelDetails, CaptureAgreesWithLsusbTree) {
    const json nodes = detailsDump(captureRoot());
    std::ifstream lsusb(captureRoot() + "/lsusb-t.txt");
    const std::regex line(R"(Port (\d+): Dev (\d+), If (\d+), Class=.*, Driver=([^,]+), (\d+)M)");
    int devices = 0;
    for (std::string text; std::getline(lsusb, text);) {
        std::smatch match;
        if (!std::regex_search(text, match, line) || text.find("root_hub") != std::string::npos) continue;
        ++devices;
        const json device = detailsAt(nodes, "device", "1-" + match[1].str());
        EXPECT_EQ(device["device_number"], std::stoi(match[2]));
        EXPECT_EQ(device["speed_mbps"], std::stoi(match[5]));
        const json& interface = device["interfaces"][std::stoul(match[3])];
        EXPECT_EQ(interface["driver"], match[4].str());
        EXPECT_EQ(interface["class"], 3);
    }
    EXPECT_EQ(devices, 2);
    EXPECT_EQ(detailsAt(nodes, "device", "1-2")["interfaces"][0]["device_nodes"],
              json({"/dev/hidraw1", "/dev/input/mouse0"}));
    EXPECT_EQ(detailsAt(nodes, "controller", 2)["usb_version"], "3.00");
}

}  // namespace
