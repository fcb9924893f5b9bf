#include <gtest/gtest.h>

#include "fake/FakePlatform.h"
#include "model/NodeTable.h"
#include "platform/common/MemoryTree.h"

namespace {

class NodeTableTest : public ::testing::Test {
protected:
    void SetUp() override {
        useFreshFakePlatform();
        createNodeTable();
    }
};

TEST_F(NodeTableTest, ReportLinesKeepLabelsAndValuesAsPassed) {
    appendReportLine("Number of ports", "0x04");
    EXPECT_EQ(nodeReport(0), "Number of ports\t0x04\r\n");
    appendReportLine("Error F, node connection information not returned.", "");
    appendReportLine("", "");
    appendReportLine("Connection status   ", "No device connected");
    EXPECT_EQ(nodeReport(0),
              "Number of ports\t0x04\r\n"
              "Error F, node connection information not returned.\t\r\n"
              "\t\r\n"
              "Connection status   \tNo device connected\r\n");
}

// Each line's label and value are found where appendReportLine put them,
// whatever they hold; bytes written otherwise split at CR LF as before, and
// spans that no longer fit the report count as none.
TEST_F(NodeTableTest, ReportLinesAreSplitWhereTheyWereWritten) {
    using Lines = std::vector<std::pair<std::string, std::string>>;
    const auto split = [](const std::string& report, const std::vector<ReportLineSpan>& spans) {
        Lines lines;
        for (const ReportLine& line : reportLinesOf(report, spans))
            lines.emplace_back(std::string(line.label) + (line.hasTab ? "|" : ""), line.value);
        return lines;
    };
    nodeReport(0) = "Vorlank\r\n\r\n";
    appendReportLine("Product", "Mouse\r\nSerial\tX");
    appendReportLine("Failure\r\nmore", "");
    appendReportLine("", "");
    const Lines written = {
        {"Vorlank", ""}, {"", ""}, {"Product|", "Mouse\r\nSerial\tX"}, {"Failure\r\nmore|", ""}, {"|", ""}};
    EXPECT_EQ(split(nodeReport(0), nodeReportLineSpans(0)), written);
    EXPECT_EQ(nodeReportLineSpans(0).size(), 2u);  // a plain line splits right without one
    const Lines byLineEnds = {{"Vorlank", ""}, {"", ""}, {"Product|", "Mouse"}, {"Serial|", "X"}, {"Failure", ""},
                              {"more|", ""},   {"|", ""}};
    EXPECT_EQ(split(nodeReport(0), {}), byLineEnds);
    EXPECT_EQ(split(nodeReport(0), {{100, 101, 102}}), byLineEnds);
    emptyNodeReports();
    EXPECT_TRUE(nodeReportLineSpans(0).empty());
}

// The look for line breaks reads eight bytes at a time: a CR or LF is found
// at every place of a value or label of every length, at a report's start
// (no bytes before it) and further on, and other bytes keep a line plain.
TEST_F(NodeTableTest, EveryLineBreakGetsItsLineKept) {
    for (const std::size_t before : {0u, 11u}) {
        for (std::size_t length = 1; length <= 20; ++length) {
            for (std::size_t at = 0; at < length; ++at) {
                for (const char brk : {'\r', '\n'}) {
                    emptyNodeReports();
                    nodeReport(0) = std::string(before, '-');
                    std::string text(length, '\xFF');
                    text[at] = brk;
                    appendReportLine("Label", text);
                    appendReportLine(text, "value");
                    ASSERT_EQ(nodeReportLineSpans(0).size(), 2u) << before << " " << length << " " << at;
                }
            }
            emptyNodeReports();
            nodeReport(0) = std::string(before, '-');
            appendReportLine(std::string(length, '\x0C') + "\x0E\x1B\x80", std::string(length, '\x0B'));
            EXPECT_TRUE(nodeReportLineSpans(0).empty()) << length;
        }
    }
}

TEST_F(NodeTableTest, ReportsGoToTheCurrentNode) {
    currentNode = 3;
    appendReportLine("a", "b");
    EXPECT_EQ(nodeReport(3), "a\tb\r\n");
    EXPECT_EQ(nodeReport(2), "");
}

TEST_F(NodeTableTest, GrowsPastTheFirst151NodesWithoutLosingAny) {
    EXPECT_EQ(nodeCount(), 151);
    for (currentNode = 0; currentNode < 400; ++currentNode) {
        appendReportLine("node", std::to_string(currentNode));
        nodeItem(currentNode) = static_cast<TreeItem>(currentNode + 1);
    }
    EXPECT_GE(nodeCount(), 400);
    EXPECT_EQ(nodeReport(151), "node\t151\r\n");
    EXPECT_EQ(nodeReport(399), "node\t399\r\n");
    EXPECT_EQ(nodeItem(0), 1u);
    emptyNodeReports();
    EXPECT_EQ(nodeReport(399), "");
    EXPECT_GE(nodeCount(), 400);
}

TEST_F(NodeTableTest, InsertedItemsCarryTheirNodeNumberImagesAndOrder) {
    const TreeItem root = insertTreeItem(0, "Computer", 0, 0, 0);
    ASSERT_NE(root, 0u);
    const MemoryTreeItem* rootItem = findMemoryTreeItem(root);
    EXPECT_FALSE(rootItem->hasChildren);  // no TVM_SETITEMA for a top-level insertion
    EXPECT_EQ(rootItem->image, 0);

    const TreeItem a = insertTreeItem(root, "Port 1", 1, 0, 2);
    const TreeItem b = insertTreeItem(root, "Port 2", 1, 0, 3);
    const TreeItem c = insertTreeItem(root, "Port 3", 1, 0, 7);
    rootItem = findMemoryTreeItem(root);
    EXPECT_TRUE(rootItem->hasChildren);
    EXPECT_EQ(rootItem->children, (std::vector<TreeItem>{a, b, c}));
    const MemoryTreeItem* third = findMemoryTreeItem(c);
    EXPECT_EQ(third->param, 7);
    EXPECT_EQ(third->image, 1);
    EXPECT_EQ(third->selectedImage, 1);  // selected image 0 means "the same as image"
    EXPECT_FALSE(third->hasChildren);
}

TEST_F(NodeTableTest, ItemTextEndsAtItsFirstNul) {
    const TreeItem item = insertTreeItem(0, std::string("Mouse\0junk", 10), 1, 0, 1);
    EXPECT_EQ(findMemoryTreeItem(item)->text, "Mouse");
}

}  // namespace
