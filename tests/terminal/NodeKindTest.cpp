// A node's kind is what the scan made it, in the glyph, the details and the
// JSON alike: a keyboard claiming the hub class, whose ports cannot be read,
// is a hub in all three.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

#include "LinuxTableSupport.h"
#include "platform/common/MemoryTree.h"
#include "shell/ScanCommands.h"
#include "shell/details/NodeDetails.h"
#include "shell/dump/DumpFormat.h"
#include "shell/terminal/TreeRows.h"
#include "support/SimulatedRun.h"

namespace {

TEST(NodeKind, AHubWhosePortsCannotBeReadIsAHubEverywhere) {
    HandMadeTree tree;
    std::filesystem::copy(captureRoot() + "/sys", tree.root + "/sys",
                          std::filesystem::copy_options::recursive | std::filesystem::copy_options::copy_symlinks);
    const std::string keyboard = tree.root + "/sys/devices/pci0000:00/0000:00:01.0/usb1/1-1";
    std::fstream descriptors(keyboard + "/descriptors", std::ios::in | std::ios::out | std::ios::binary);
    descriptors.seekp(4);
    descriptors.put('\x09');  // bDeviceClass: hub
    descriptors.close();
    tree.writeFile("sys/devices/pci0000:00/0000:00:01.0/usb1/1-1/bDeviceClass", "09\n");
    std::filesystem::remove(keyboard + "/maxchild");

    const std::filesystem::path previous = std::filesystem::current_path();
    std::filesystem::current_path(tree.root);  // no Usb-id.txt here
    resetRunState();
    useLinuxTable(tree.root);
    runFirstScan(readDetailsOfNodes);
    std::filesystem::current_path(previous);

    const MemoryTreeItem* hub = nullptr;
    for (const MemoryTreeItem& item : memoryTree.items)
        if (item.text == "HUB - QEMU USB Keyboard") hub = &item;
    ASSERT_NE(hub, nullptr);
    EXPECT_TRUE(hub->children.empty());
    EXPECT_EQ(placeOfNode(hub->param).kind, NodeKind::hub);
    EXPECT_EQ(glyphKind(*hub), GlyphKind::hub);
    EXPECT_NE(detailsReportOfNode(hub->param).find("Kind\thub\r\n"), std::string::npos);
    const nlohmann::json nodes = nlohmann::json::parse(formatDumpJson(detailsJsonOfNode))["nodes"];
    const nlohmann::json& details = nodes[static_cast<std::size_t>(hub->param)]["details"];
    EXPECT_EQ(details["kind"], "hub");
    EXPECT_EQ(details["port_path"], "1-1");
    resetRunState();
}

}  // namespace
