// After a hot-plug rescan: the view kept by the place the scan found each
// node at, and the change said; each node's glyph from the kind the scan
// recorded.
#include <gtest/gtest.h>

#include <clocale>
#include <nlohmann/json.hpp>
#include <string>

#include "platform/common/MemoryTree.h"
#include "platform/simulated/SimulatedPlatform.h"
#include "shell/ScanCommands.h"
#include "shell/terminal/TreeChanges.h"
#include "shell/terminal/TreeRows.h"
#include "support/SimulatedRun.h"

namespace {

using nlohmann::json;

const std::string machines = std::string(VORLANK_SOURCE_DIR) + "/tests/scan/machines/";

void scanMachine(const json& machine) {
    std::string message;
    ASSERT_TRUE(loadSimulatedMachineText(machine.dump(), "the test machine", &message)) << message;
    usePlatform(&simulatedPlatform);
    runRefresh();
}

const MemoryTreeItem* itemWithText(const std::string& text) {
    for (const MemoryTreeItem& item : memoryTree.items)
        if (item.text == text) return &item;
    ADD_FAILURE() << "no item " << text;
    return nullptr;
}

// The thing on the first port of a hub or controller.
const MemoryTreeItem* firstGrandchild(const MemoryTreeItem& item) {
    if (item.children.empty()) return nullptr;
    const MemoryTreeItem* port = findMemoryTreeItem(item.children.front());
    return port == nullptr || port->children.empty() ? nullptr : findMemoryTreeItem(port->children.front());
}

// The hub chain with its controller at HCD1; withFirst adds a controller
// at HCD0 in front of it, so every node of the chain moves one place down
// among the top's children and gets another number.
json hubChainBehind(bool withFirst) {
    json machine = json::parse(readTextFile(machines + "hub-chain.json"));
    machine["devices"]["\\\\.\\HCD1"] = machine["devices"]["\\\\.\\HCD0"];
    machine["devices"].erase("\\\\.\\HCD0");
    if (withFirst) {
        const std::string rootHub = "USB#ROOT_HUB#4&99&0#{f18a0e88-c30c-11d0-8815-00a0c906bed8}";
        machine["devices"]["\\\\.\\HCD0"] = {{"driverKeyName", "{36fc9e60-c465-11cf-8056-444553540000}\\0001"},
                                              {"rootHubName", rootHub}};
        machine["devices"]["\\\\.\\" + rootHub] = {
            {"nodeInformation", {{"bDescriptorLength", 9}, {"bDescriptorType", 41}, {"bNumberOfPorts", 1}}},
            {"ports", {{"1", {{"connectionInformation", {{"connectionStatus", 0}}}}}}}};
        machine["registry"]["HKEY_LOCAL_MACHINE\\SYSTEM\\CurrentControlSet\\Control\\Class\\"
                            "{36fc9e60-c465-11cf-8056-444553540000}\\0001"] = {{"DriverDesc", "First Controller"}};
    }
    return machine;
}

class TreeChanges : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NE(std::setlocale(LC_ALL, "C.UTF-8"), nullptr);
        resetRunState();
    }
    void TearDown() override {
        resetRunState();
        std::setlocale(LC_ALL, "C");
    }
};

TEST_F(TreeChanges, SelectionAndClosedHubsStayByPlaceNotByPosition) {
    scanMachine(hubChainBehind(false));
    const MemoryTreeItem* hubA = itemWithText("Hub A (Not in data file)");
    ASSERT_NE(hubA, nullptr);
    // The device on hub B's port, two hubs down.
    const MemoryTreeItem* hubB = firstGrandchild(*hubA);
    ASSERT_NE(hubB, nullptr);
    const MemoryTreeItem* device = firstGrandchild(*hubB);
    ASSERT_NE(device, nullptr);
    const std::string deviceText = device->text;
    memoryTreeSelect(device->handle);
    setItemExpanded(*findMemoryTreeItem(hubA->handle), false);
    const std::intptr_t numberBefore = device->param;
    const TreeSnapshot before = takeTreeSnapshot();

    scanMachine(hubChainBehind(true));
    restoreTreeView(before);
    const MemoryTreeItem* selected = findMemoryTreeItem(memoryTree.selected);
    ASSERT_NE(selected, nullptr);
    EXPECT_EQ(selected->text, deviceText);
    EXPECT_NE(selected->param, numberBefore);
    EXPECT_EQ(placeOfNode(selected->param).kind, NodeKind::device);
    const MemoryTreeItem* hubAAfter = itemWithText("Hub A (Not in data file)");
    EXPECT_FALSE(hubAAfter->expanded);
    EXPECT_EQ(firstGrandchild(*firstGrandchild(*hubAAfter))->handle, selected->handle);
    EXPECT_EQ(describeTreeChanges(before, takeTreeSnapshot(), ByteEncoding::localeCharset, true).text, L"added: First Controller");
}

TEST_F(TreeChanges, AGoneDeviceLeavesItsPortSelectedAndIsNamedWithIt) {
    json machine = json::parse(readTextFile(machines + "typical.json"));
    machine["devices"]["\\\\.\\USB#ROOT_HUB#4&1a2b3c4d&0#{f18a0e88-c30c-11d0-8815-00a0c906bed8}"]["ports"]["2"]
           ["descriptors"]["0302:0409"] = "16 03 53 00 74 00 69 00 63 00 6b 00 20 00 1b 00 5b 00 32 00 4a 00";
    scanMachine(machine);
    const MemoryTreeItem* stick = itemWithText("Stick \x1b[2J (Brightpoint)");
    ASSERT_NE(stick, nullptr);
    const TreeItem port = stick->parent;
    memoryTreeSelect(stick->handle);
    TreeSnapshot before = takeTreeSnapshot();

    machine["devices"]["\\\\.\\USB#ROOT_HUB#4&1a2b3c4d&0#{f18a0e88-c30c-11d0-8815-00a0c906bed8}"]["ports"]["2"] = {
        {"connectionInformation", {{"connectionStatus", 0}}}};
    scanMachine(machine);
    restoreTreeView(before);
    EXPECT_EQ(findMemoryTreeItem(memoryTree.selected)->text, findMemoryTreeItem(port)->text);
    EXPECT_EQ(describeTreeChanges(before, takeTreeSnapshot(), ByteEncoding::localeCharset, true).text,
              L"removed: Stick ^[[2J (Brightpoint) on Port 2 of Standard Test Host Controller");

    before = takeTreeSnapshot();
    scanMachine(machine);
    EXPECT_EQ(describeTreeChanges(before, takeTreeSnapshot(), ByteEncoding::localeCharset, true).text,
              L"USB devices changed: scanned again, the tree is the same");
}

// Each node's glyph tells the kind the scan made it: a hub whose ports
// could not be read is a hub all the same.
TEST_F(TreeChanges, GlyphsShowTheKindTheScanRecorded) {
    using enum GlyphKind;
    struct Case {
        const char* machine;
        std::vector<GlyphKind> kinds;  // by node number
    };
    const Case cases[] = {
        {"hub-chain", {computer, controller, port, hub, port, hub, port, device, emptyPort, port, device}},
        {"hub-failures", {computer, controller, emptyPort, port, hub, port, hub, emptyPort}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.machine);
        scanMachine(json::parse(readTextFile(machines + c.machine + ".json")));
        std::vector<GlyphKind> kinds(c.kinds.size(), computer);
        for (const MemoryTreeItem& item : memoryTree.items)
            if (item.param >= 0 && static_cast<std::size_t>(item.param) < kinds.size())
                kinds[static_cast<std::size_t>(item.param)] = glyphKind(item);
        EXPECT_EQ(kinds, c.kinds);
        EXPECT_EQ(memoryTree.items.size(), c.kinds.size());
    }
    EXPECT_STREQ(kindGlyph(hub, false), L"+");
    EXPECT_STREQ(kindGlyph(emptyPort, true), L"\u25CB");
}

}  // namespace
