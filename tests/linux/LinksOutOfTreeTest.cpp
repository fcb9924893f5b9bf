// A copied tree is read only inside itself: a link put in the place of an
// entry that the scan or the details read, leading to the same entry in a
// twin of the tree outside it, gives what the tree without that entry gives.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "LinuxTableSupport.h"
#include "platform/linux/LinuxPlatform.h"
#include "shell/ScanCommands.h"
#include "shell/details/NodeDetails.h"
#include "shell/dump/DumpFormat.h"
#include "support/SimulatedRun.h"

namespace {

namespace fs = std::filesystem;

const std::string usb1 = "sys/devices/pci0000:00/0000:00:01.0/usb1";
const std::string device = usb1 + "/1-1";

// A controller with its PCI ID list, one port with its attributes, one
// device with an interface, power states and its ID list names.
void buildTree(const HandMadeTree& tree) {
    tree.addRootHub(1, 1, "480");
    tree.writeFile(usb1 + "/1-0:1.0/usb1-port1/connect_type", "hotplug\n");
    tree.writeFile("usr/share/misc/pci.ids", "1b36  PCI vendor\n\t000d  XHCI controller\n");
    tree.writeFile("usr/share/misc/usb.ids", "0627  USB vendor\n\t0001  Tablet\n");
    tree.addDevice(
        usb1, "1-1",
        deviceDescriptor(0, 0x0627, 0x0001, 0, 0, 0, 1) +
            configurationDescriptor(1, 0, 1, interfaceDescriptor(0, 0, 1, 3, 0) + endpointDescriptor(0x81, 3, 8, 10)),
        {{"busnum", "1"}, {"devnum", "2"}, {"speed", "480"}, {"bConfigurationValue", "1"}, {"maxchild", "0"}});
    const std::string interface = tree.addInterface(device, "1-1:1.0", 0);
    tree.writeFile(interface + "/bInterfaceClass", "03\n");
    tree.writeFile(device + "/power/runtime_status", "active\n");
    tree.writeFile(device + "/power/control", "on\n");
}

std::string withoutRoot(std::string text, const std::string& root) {
    for (std::size_t at = text.find(root); at != std::string::npos; at = text.find(root, at))
        text.replace(at, root.size(), "ROOT");
    return text;
}

// What `vorlank-dump --root ROOT --details` prints, as text and as JSON, in
// an empty working folder; or the refusal.
std::string detailsDumps(const std::string& root) {
    const fs::path previous = fs::current_path();
    const HandMadeTree emptyFolder;
    fs::current_path(emptyFolder.root);
    resetRunState();
    std::string message;
    std::string dumps;
    if (prepareLinuxPlatform(root, &message)) {
        usePlatform(&linuxPlatform);
        useHostedPlatform(&linuxHostedPlatform);
        runFirstScan([] { readDetailsOfNodes(); });
        dumps =
            formatDumpText(false, TerminalBytes::asTheyAre, detailsReportOfNode) + formatDumpJson(detailsJsonOfNode);
    } else {
        dumps = "refused: " + withoutRoot(message, root);
    }
    fs::current_path(previous);
    return dumps;
}

struct LinkedEntry {
    const char* name;
    std::string entry;
};

void PrintTo(const LinkedEntry& linked, std::ostream* out) { *out << linked.entry; }

class LinkOutOfTree : public testing::TestWithParam<LinkedEntry> {};

TEST_P(LinkOutOfTree, CountsAsMissing) {
    const std::string& entry = GetParam().entry;
    HandMadeTree linked;
    HandMadeTree twin;
    HandMadeTree missing;
    for (const HandMadeTree* tree : {&linked, &twin, &missing}) buildTree(*tree);
    const std::string whole = detailsDumps(linked.root);
    fs::remove_all(missing.root + "/" + entry);
    fs::remove_all(linked.root + "/" + entry);
    fs::create_symlink(twin.root + "/" + entry, linked.root + "/" + entry);

    const std::string withoutEntry = detailsDumps(missing.root);
    ASSERT_NE(withoutEntry, whole) << "the entry shows in no dump";
    EXPECT_EQ(detailsDumps(linked.root), withoutEntry);
}

INSTANTIATE_TEST_SUITE_P(
    Entries, LinkOutOfTree,
    testing::Values(LinkedEntry{"PciIdList", "usr/share/misc/pci.ids"},
                    LinkedEntry{"UsbIdList", "usr/share/misc/usb.ids"}, LinkedEntry{"IdListFolder", "usr/share/misc"},
                    LinkedEntry{"PowerFolder", device + "/power"}, LinkedEntry{"Interface", device + "/1-1:1.0"},
                    LinkedEntry{"RootHubInterface", usb1 + "/1-0:1.0"}, LinkedEntry{"UsbBusFolder", "sys/bus/usb"}),
    [](const testing::TestParamInfo<LinkedEntry>& each) { return std::string(each.param.name); });

}  // namespace
