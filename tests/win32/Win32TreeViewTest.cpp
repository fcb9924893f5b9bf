// The tree operations of the Win32 table against a real SysTreeView32.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "model/NodeTable.h"
#include "platform/win32/Win32Platform.h"
#include "tests/win32/TreeViewReading.h"

namespace {

// A hidden top-level window holding the tree view, as the dialog would.
class TreeViewTest : public testing::Test {
protected:
    void SetUp() override {
        usePlatform(&win32Platform);
        INITCOMMONCONTROLSEX controls{sizeof controls, ICC_TREEVIEW_CLASSES};
        InitCommonControlsEx(&controls);
        parent = CreateWindowExW(0, L"STATIC", L"", WS_OVERLAPPEDWINDOW, 0, 0, 400, 400, nullptr, nullptr,
                                 nullptr, nullptr);
        ASSERT_NE(parent, nullptr);
        treeWindow = CreateWindowExW(0, WC_TREEVIEWW, L"", WS_CHILD | WS_VISIBLE | TVS_HASBUTTONS, 0, 0, 300,
                                     300, parent, nullptr, nullptr, nullptr);
        ASSERT_NE(treeWindow, nullptr);
        createNodeTable();
    }
    void TearDown() override {
        DestroyWindow(parent);
        treeWindow = nullptr;
    }
    HWND parent = nullptr;
};

TEST_F(TreeViewTest, InsertionKeepsOrderItemDataImagesAndChildrenFlags) {
    const TreeItem root = insertTreeItem(0, "Computer", 0, 0, 0);
    ASSERT_NE(root, 0u);
    EXPECT_EQ(readTreeItem(root).children, 0);  // no button before its first child

    const TreeItem first = insertTreeItem(root, "First", 1, 0, 1);
    const TreeItem below = insertTreeItem(first, "Below", 1, 0, 2);
    insertTreeItem(root, "Second", 1, 0, 3);
    insertTreeItem(root, "Third", 1, 0, 4);
    ASSERT_NE(below, 0u);

    EXPECT_EQ(treeOutline(), (std::vector<std::string>{
                                           "Computer #0 +",
                                           "  First #1 +",
                                           "    Below #2",
                                           "  Second #3",
                                           "  Third #4",
                                       }));
    const TreeItemView rootView = readTreeItem(root);
    EXPECT_EQ(rootView.image, 0);  // inserted without image flags
    const TreeItemView firstView = readTreeItem(first);
    EXPECT_EQ(firstView.image, 1);
    EXPECT_EQ(firstView.selectedImage, 1);  // 0 asks for the same as image
}

TEST_F(TreeViewTest, RenameExpandSelectAndDeleteAll) {
    const TreeItem root = insertTreeItem(0, "Computer", 0, 0, 0);
    const TreeItem device = insertTreeItem(root, "Device", 1, 0, 1);
    insertTreeItem(root, "Port 2", 1, 0, 2);

    const std::string name("Mouse\0junk", 10);
    win32Platform.treeSetText(device, name.data(), static_cast<int>(name.size()));
    EXPECT_EQ(readTreeItem(device).text, "Mouse");

    win32Platform.treeExpand(root);
    EXPECT_TRUE(readTreeItem(root).state & TVIS_EXPANDED);

    win32Platform.treeSelect(device);
    EXPECT_EQ(selectedTreeItem(), device);

    win32Platform.treeDeleteAll();
    EXPECT_EQ(SendMessageW(treeWindow, TVM_GETCOUNT, 0, 0), 0);
    EXPECT_TRUE(treeOutline().empty());
}

}  // namespace
