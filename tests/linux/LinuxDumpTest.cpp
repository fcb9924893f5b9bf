// Whole scans over copied trees, as `vorlank-dump --root DIR` runs them.
#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>

#include "LinuxTableSupport.h"
#include "platform/linux/UsbIdFile.h"
#include "shell/ScanCommands.h"
#include "shell/details/NodeDetails.h"
#include "shell/dump/DumpFormat.h"
#include "shell/dump/NodeFilter.h"
#include "support/SimulatedRun.h"

namespace {

// Runs the scan command in an empty working folder, so that no Usb-id.txt is found.
std::string scanInEmptyFolder(void (*scanCommand)()) {
    const std::filesystem::path previous = std::filesystem::current_path();
    HandMadeTree emptyFolder;
    std::filesystem::current_path(emptyFolder.root);
    scanCommand();
    std::filesystem::current_path(previous);
    return formatDumpJson();
}

// One fresh run.
std::string linuxDumpJson(const std::string& rootDir) {
    resetRunState();
    useLinuxTable(rootDir);
    return scanInEmptyFolder([] { runFirstScan(); });
}

std::vector<std::string> nodeTexts(const nlohmann::json& dump) {
    std::vector<std::string> texts;
    for (const auto& node : dump["nodes"]) texts.push_back(node["text"]);
    return texts;
}

// Reviewed by hand against lsusb-v.txt of the same machine: the keyboard
// and mouse with their strings, pipes and HID descriptors, two empty ports
// on usb1, four on the SuperSpeed usb2, and "Language id 00" lines because
// string 0 needs usbfs.
TEST(LinuxDump, CaptureGivesTheReviewedDump) {
    const std::string expected = readTextFile(std::string(VORLANK_SOURCE_DIR) + "/tests/linux/expected/a_small.json");
    ASSERT_FALSE(expected.empty());
    EXPECT_EQ(linuxDumpJson(captureRoot()), expected);
}

// A copied tree without a list of its own is named from the system's list
// (here one of the test's own), as the machine it is read on names devices.
TEST(LinuxDump, CopiedTreeWithoutAListIsNamedFromTheSystemsList) {
    HandMadeTree system;
    system.writeFile("usb.ids", "0627  Maker of the QEMU devices\n\t0001  QEMU Device\n");
    resetRunState();
    useLinuxTable(captureRoot());
    useSystemUsbIdLists({system.root + "/usb.ids"});
    const nlohmann::json dump = nlohmann::json::parse(scanInEmptyFolder([] { runFirstScan(); }));
    useSystemUsbIdLists({});
    const std::string report = dump["nodes"][3]["report"];
    EXPECT_NE(report.find("Vendor  (Linux id)  \tMaker of the QEMU devices\r\n"), std::string::npos) << report;
    EXPECT_NE(report.find("Product (Linux id)  \tQEMU Device\r\n"), std::string::npos) << report;
    EXPECT_TRUE(dump["messages"].empty()) << dump["messages"];
    EXPECT_EQ(usbIdListInUse(), system.root + "/usb.ids");
}

// -s and --path find nodes by the kernel's numbers and paths; with -d they
// must all hold. a_small: keyboard 3 (device 2) on port 2 (1-1), mouse 5
// (device 3) on port 4 (1-2), both 0627:0001; empty ports 6, 7 on bus 1.
TEST(LinuxDump, KernelFiltersKeepTheirMatchesAndAncestors) {
    struct Case {
        const char* busDevice;
        const char* portPath;
        const char* ids;
        std::vector<int> nodes;
    };
    const Case cases[] = {
        {"1:3", "", "", {0, 1, 4, 5}},
        {"2", "", "", {0, 1, 2, 3}},
        {"2:", "", "", {}},
        {"", "1-2", "", {0, 1, 4, 5}},
        {"", "1-3", "", {0, 1, 6}},
        {"", "2-1", "", {0, 8, 9}},
        {"1:", "", "0627:0001", {0, 1, 2, 3, 4, 5}},
        {"", "1-1", "0627:0002", {}},
    };
    resetRunState();
    useLinuxTable(captureRoot());
    scanInEmptyFolder([] { runFirstScan(readDetailsOfNodes); });
    for (const Case& c : cases) {
        NodeFilter filter;
        std::string fault;
        EXPECT_TRUE(*c.busDevice == '\0' || readBusDeviceFilter(c.busDevice, &filter, &fault)) << fault;
        EXPECT_TRUE(*c.portPath == '\0' || readPortPathFilter(c.portPath, &filter, &fault)) << fault;
        EXPECT_TRUE(*c.ids == '\0' || readIdFilter(c.ids, &filter, &fault)) << fault;
        const nlohmann::json dump = nlohmann::json::parse(formatDumpJson(nullptr, selectNodes(filter)));
        std::vector<int> nodes;
        for (const auto& node : dump["nodes"]) nodes.push_back(node["node"]);
        EXPECT_EQ(nodes, c.nodes) << c.busDevice << " " << c.portPath << " " << c.ids;
    }
}

// Twelve buses: every one shows, in bus-number order (usb10 after usb9),
// each root hub's report naming its own bus.
TEST(LinuxDump, TwelveBusesAllShow) {
    HandMadeTree tree;
    for (std::uint32_t bus = 1; bus <= 12; ++bus) tree.addRootHub(bus, 1, "480");
    const nlohmann::json dump = nlohmann::json::parse(linuxDumpJson(tree.root));
    std::vector<std::string> rootHubs;
    for (const auto& node : dump["nodes"]) {
        if (node["parent"] != 0) continue;
        const std::string report = node["report"];
        const std::size_t at = report.find("#usb");
        rootHubs.push_back(report.substr(at + 1, report.find('#', at + 1) - at - 1));
    }
    std::vector<std::string> expected;
    for (int bus = 1; bus <= 12; ++bus) expected.push_back("usb" + std::to_string(bus));
    EXPECT_EQ(rootHubs, expected);
}

TEST(LinuxDump, HubsTwoDeepAreNamedOpenedAndWalked) {
    HandMadeTree tree;
    const std::string root = tree.addRootHub(1, 2, "480");
    const std::string hubDescriptors =
        deviceDescriptor(0x09, 0x05e3, 0x0610, 0, 1, 0, 1) +
        configurationDescriptor(1, 0, 1, interfaceDescriptor(0, 0, 1, 9, 0) + endpointDescriptor(0x81, 3, 1, 12));
    std::map<std::string, std::string> attributes = {{"busnum", "1"}, {"devnum", "2"},    {"speed", "480"},
                                                     {"maxchild", "2"}, {"product", "Hub"}, {"bConfigurationValue", "1"}};
    const std::string outer = tree.addDevice(root, "1-1", hubDescriptors, attributes);
    attributes["devnum"] = "3";
    attributes["product"] = "Inner Hub";
    tree.addDevice(outer, "1-1.2", hubDescriptors, attributes);

    const nlohmann::json dump = nlohmann::json::parse(linuxDumpJson(tree.root));
    std::vector<std::string> lines;
    for (const auto& node : dump["nodes"])
        lines.push_back(node["text"].get<std::string>() + " <" + (node["parent"].is_null() ? "-" : node["parent"].dump()));
    const std::vector<std::string> expected = {
        "Computer <-", "xHCI Host Controller <0", "Port 1 <1", "Hub (Not in data file) <2", "Port 1 <3",
        "Port 2 <3",   "Inner Hub (Not in data file) <5", "Port 1 <6", "Port 2 <6", "Port 2 <1",
    };
    EXPECT_EQ(lines, expected);
    const std::string innerReport = dump["nodes"][6]["report"];
    EXPECT_NE(innerReport.find("HUB name\t\\\\.\\USB#VID_05E3&PID_0610#1-1.2#{f18a0e88-c30c-11d0-8815-00a0c906bed8}\r\n"
                               "HUB desc\tInner Hub\r\n"),
              std::string::npos)
        << innerReport;
    EXPECT_NE(dump["nodes"][7]["report"].get<std::string>().find("No device connected"), std::string::npos);
}

// A refresh rereads everything: with the keyboard unplugged and the mouse's
// product text changed between two scans of one run, the second scan shows
// exactly what a fresh run over the changed tree shows.
TEST(LinuxDump, RefreshSeesTheTreeAsItIsNow) {
    HandMadeTree tree;
    std::filesystem::copy(captureRoot() + "/sys", tree.root + "/sys",
                          std::filesystem::copy_options::recursive | std::filesystem::copy_options::copy_symlinks);
    const nlohmann::json before = nlohmann::json::parse(linuxDumpJson(tree.root));

    const std::string usb1 = tree.root + "/sys/devices/pci0000:00/0000:00:01.0/usb1";
    std::filesystem::remove_all(usb1 + "/1-1");
    std::filesystem::remove(tree.root + "/sys/bus/usb/devices/1-1");
    std::filesystem::remove(tree.root + "/sys/bus/usb/devices/1-1:1.0");
    tree.writeFile("sys/devices/pci0000:00/0000:00:01.0/usb1/1-2/product", "Edited Mouse\n");
    const nlohmann::json refreshed = nlohmann::json::parse(scanInEmptyFolder([] { runRefresh(); }));
    const nlohmann::json fresh = nlohmann::json::parse(linuxDumpJson(tree.root));

    EXPECT_EQ(nodeTexts(before)[3], "QEMU USB Keyboard (QEMU)");
    EXPECT_EQ(nodeTexts(before)[5], "QEMU USB Mouse (QEMU)");
    EXPECT_EQ(nodeTexts(refreshed)[3], "Port 2");
    EXPECT_EQ(nodeTexts(refreshed)[4], "Edited Mouse (QEMU)");
    EXPECT_EQ(refreshed["nodes"], fresh["nodes"]);
}

TEST(LinuxDump, TreeWithoutUsbIsTheComputerAlone) {
    HandMadeTree tree;
    const nlohmann::json dump = nlohmann::json::parse(linuxDumpJson(tree.root));
    ASSERT_EQ(dump["nodes"].size(), 1u);
    EXPECT_EQ(dump["nodes"][0]["text"], "Computer");
}

}  // namespace
