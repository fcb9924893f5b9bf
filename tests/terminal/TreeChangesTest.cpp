// After a hot-plug rescan: the view kept by place in the tree, and the change said.
#include <gtest/gtest.h>

#include <clocale>
#include <string>

#include "platform/common/MemoryTree.h"
#include "platform/simulated/SimulatedPlatform.h"
#include "shell/ScanCommands.h"
#include "shell/terminal/TreeChanges.h"
#include "shell/terminal/TreeRows.h"

namespace {

struct Device {
    std::size_t port;  // 0-based
    const char* text;
};

TreeItem add(TreeItem parent, const char* text) {
    if (parent != 0) memoryTreeSetChildren(parent);
    const TreeItem item =
        memoryTreeInsert(TreeInsertRequest{parent, text, static_cast<int>(std::string(text).size()), true, 1, 1, 0});
    memoryTreeExpand(parent);
    return item;
}

// Computer, one controller with three ports, the devices on them; returns
// the items of the ports.
std::vector<TreeItem> buildTree(const std::vector<Device>& devices) {
    memoryTreeDeleteAll();
    const TreeItem controller = add(add(0, "Computer"), "xHCI Host Controller");
    std::vector<TreeItem> ports;
    for (const char* name : {"Port 1", "Port 2", "Port 3"}) ports.push_back(add(controller, name));
    for (const Device& device : devices) add(ports[device.port], device.text);
    return ports;
}

class TreeChanges : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NE(std::setlocale(LC_ALL, "C.UTF-8"), nullptr);
        usePlatform(&simulatedPlatform);  // its tree operations are memoryTree's
    }
    void TearDown() override {
        memoryTreeDeleteAll();
        std::setlocale(LC_ALL, "C");
    }
};

TEST_F(TreeChanges, SelectionStaysByPlaceElseGoesToTheNearestAncestor) {
    std::vector<TreeItem> ports = buildTree({{0, "Keyboard"}, {1, "Mouse"}});
    memoryTreeSelect(findMemoryTreeItem(ports[1])->children.front());
    findMemoryTreeItem(ports[0])->expanded = false;
    TreeSnapshot before = takeTreeSnapshot();

    ports = buildTree({{0, "Keyboard"}, {1, "Mouse"}, {2, "Stick \x1b[2J"}});
    restoreTreeView(before);
    EXPECT_EQ(memoryTree.selected, findMemoryTreeItem(ports[1])->children.front());
    EXPECT_FALSE(findMemoryTreeItem(ports[0])->expanded);
    EXPECT_EQ(describeTreeChanges(before, takeTreeSnapshot(), ByteEncoding::localeCharset),
              L"added: Stick ^[[2J on Port 3 of xHCI Host Controller");

    before = takeTreeSnapshot();
    ports = buildTree({{0, "Keyboard"}});
    restoreTreeView(before);
    EXPECT_EQ(memoryTree.selected, ports[1]);  // the mouse went: its port
    EXPECT_EQ(describeTreeChanges(before, takeTreeSnapshot(), ByteEncoding::localeCharset),
              L"removed: Mouse on Port 2 of xHCI Host Controller (and 1 more)");

    before = takeTreeSnapshot();
    buildTree({{0, "Keyboard"}});
    EXPECT_EQ(describeTreeChanges(before, takeTreeSnapshot(), ByteEncoding::localeCharset),
              L"USB devices changed: scanned again, the tree is the same");
}

}  // namespace

namespace {

// Each node's glyph tells its kind: a hub by its ports, or by its port's
// connection information when its ports could not be read.
TEST(NodeKinds, FromThePlaceInTheTreeAndThePortsConnection) {
    using enum NodeKind;
    struct Case {
        const char* machine;
        std::vector<NodeKind> kinds;  // by node number
    };
    const Case cases[] = {
        {"hub-chain", {computer, controller, port, hub, port, hub, port, device, emptyPort, port, device}},
        {"hub-failures", {computer, controller, emptyPort, port, hub, port, hub, emptyPort}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.machine);
        std::string message;
        ASSERT_TRUE(loadSimulatedMachine(std::string(VORLANK_SOURCE_DIR) + "/tests/scan/machines/" + c.machine + ".json",
                                         &message))
            << message;
        usePlatform(&simulatedPlatform);
        runFirstScan();
        std::vector<NodeKind> kinds(c.kinds.size(), computer);
        for (const MemoryTreeItem& item : memoryTree.items)
            if (item.param >= 0 && static_cast<std::size_t>(item.param) < kinds.size())
                kinds[static_cast<std::size_t>(item.param)] = nodeKind(item);
        EXPECT_EQ(kinds, c.kinds);
        EXPECT_EQ(memoryTree.items.size(), c.kinds.size());
        memoryTreeDeleteAll();
    }
    EXPECT_STREQ(kindGlyph(hub, false), L"+");
    EXPECT_STREQ(kindGlyph(emptyPort, true), L"\u25CB");
}

}  // namespace
