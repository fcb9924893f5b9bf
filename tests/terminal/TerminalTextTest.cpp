#include <gtest/gtest.h>

#include <clocale>

#include "model/NodeTable.h"
#include "platform/common/MemoryTree.h"
#include "shell/terminal/DisplayText.h"
#include "shell/terminal/ReportRows.h"
#include "shell/terminal/TreeRows.h"

namespace {

class InUtf8Locale : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_NE(std::setlocale(LC_ALL, "C.UTF-8"), nullptr); }
    void TearDown() override { std::setlocale(LC_ALL, "C"); }
};

struct TextCase {
    const char* bytes;
    std::size_t size;
    ByteEncoding encoding;
    const wchar_t* shown;
};

constexpr ByteEncoding ansi = ByteEncoding::windows1252;
constexpr ByteEncoding locale = ByteEncoding::localeCharset;

TEST_F(InUtf8Locale, DeviceBytesNeverReachTheTerminalRaw) {
    const TextCase cases[] = {
        {"Mouse", 5, ansi, L"Mouse"},
        {"\x1b[2J", 4, ansi, L"^[[2J"},
        {"a\0b\x7f\t\r\n", 7, locale, L"a^@b^?^I^M^J"},
        {"caf\xe9 \x80 \x85", 8, ansi, L"caf\u00e9 \u20ac \u2026"},
        {"\x81\x8d\x8f\x90\x9d", 5, ansi, L"\\x81\\x8D\\x8F\\x90\\x9D"},  // undefined in 1252: C1 controls
        {"\x9b", 1, ansi, L"\u203a"},
        {"caf\xc3\xa9", 5, locale, L"caf\u00e9"},
        {"\xc2\x9b" "2J", 4, locale, L"\\xC2\\x9B2J"},  // a C1 CSI in UTF-8
        {"\xff\xe2\x82", 3, locale, L"\\xFF\\xE2\\x82"},  // invalid and cut-off sequences
    };
    for (const TextCase& c : cases)
        EXPECT_EQ(displayText(std::string(c.bytes, c.size), c.encoding), c.shown) << c.bytes;
}

TEST(DisplayTextInAsciiLocale, EscapesWhatTheCharsetCannotShow) {
    ASSERT_NE(std::setlocale(LC_ALL, "C"), nullptr);
    EXPECT_EQ(displayText("caf\xe9", ansi), L"caf\\xE9");
    EXPECT_EQ(displayText("caf\xc3\xa9", locale), L"caf\\xC3\\xA9");
}

TEST_F(InUtf8Locale, FittingNeverSplitsAWideCharacter) {
    EXPECT_EQ(displayWidth(L"a\u6f22b"), 4);
    EXPECT_EQ(fittedText(L"a\u6f22b", 2), L"a ");
    EXPECT_EQ(fittedText(L"a\u6f22b", 3), L"a\u6f22");
    EXPECT_EQ(fittedText(L"ab", 4), L"ab  ");
    EXPECT_EQ(fittedText(L"ab", 0), L"");
    EXPECT_EQ(wrappedText(L"abcdefgh", 4, 2), (std::vector<std::wstring>{L"abcd", L"  ef", L"  gh"}));
    EXPECT_EQ(wrappedText(L"", 4, 2), std::vector<std::wstring>{L""});
    EXPECT_EQ(wrappedText(L"abcdef", 3, 5), (std::vector<std::wstring>{L"abc", L"def"}));
    EXPECT_EQ(wrappedText(L"abc defg", 5, 0), (std::vector<std::wstring>{L"abc ", L"defg"}));
    EXPECT_EQ(wrappedText(L"ab cd ef", 5, 0), (std::vector<std::wstring>{L"ab cd", L" ef"}));
}

TEST_F(InUtf8Locale, ReportValuesLineUpAtOneColumnPerReport) {
    const std::string report =
        "Number of ports\t0x02\r\n"
        "Descriptor type 29\t0x29\r\n"
        "Error F, node connection information not returned.\t\r\n"
        "\t\r\n"
        "Root hub name\t\\\\.\\USB#ROOT_HUB#4&1a2b\r\n"
        "Vorlank";
    EXPECT_EQ(reportRows(report, ansi, 40), (std::vector<std::wstring>{
                                                L"Number of ports    0x02",
                                                L"Descriptor type 29 0x29",
                                                L"Error F, node connection information not",
                                                L" returned.",
                                                L"",
                                                L"Root hub name      \\\\.\\USB#ROOT_HUB#4&1a",
                                                L"                   2b",
                                                L"Vorlank",
                                            }));
    // Narrow: the column stops at two thirds of the width, and a longer
    // label gets a row of its own, so that its value still starts there.
    EXPECT_EQ(reportRows("Descriptor type 29\t0x29\r\nA\tB\r\n", ansi, 20),
              (std::vector<std::wstring>{L"Descriptor type 29", L"             0x29", L"A            B"}));
    // A line without a value continues under its own indentation.
    EXPECT_EQ(reportRows("    iProduct   2  QEMU USB Mouse\r\n", ansi, 26),
              (std::vector<std::wstring>{L"    iProduct   2  QEMU USB", L"     Mouse"}));
    EXPECT_EQ(reportRows("Vorlank\r\n\r\nPress ENTER to refresh", ansi, 30),
              (std::vector<std::wstring>{L"Vorlank", L"", L"Press ENTER to refresh"}));
    EXPECT_TRUE(reportRows("a\tb\r\n", ansi, 0).empty());
}

// With the report's spans, a device's CR LF stays inside its value.
TEST_F(InUtf8Locale, ReportRowsEndOnlyAtTheReportsOwnLineEnds) {
    createNodeTable();
    appendReportLine("Product", "Mouse\r\nSerial number\tFORGED");
    appendReportLine("A", "B");
    EXPECT_EQ(reportRows(nodeReport(0), ansi, 60, nodeReportLineSpans(0)),
              (std::vector<std::wstring>{L"Product Mouse^M^JSerial number^IFORGED", L"A       B"}));
}

// The tree as the scan leaves it: root, controller, two ports, a device on port 2.
class TerminalTree : public InUtf8Locale {
protected:
    void SetUp() override {
        InUtf8Locale::SetUp();
        memoryTreeDeleteAll();
        createNodeTable();
        root = add(0, "Computer", 0, 0, NodeKind::computer);
        controller = add(root, "Controller", 1, 1, NodeKind::controller);
        add(controller, "Port 1", 1, 2);
        port2 = add(controller, "Port 2", 1, 3);
        add(port2, "Mouse", 1, 4, NodeKind::device);
    }
    // The item, and the node's kind as a scan records it.
    TreeItem add(TreeItem parent, const char* text, int image, int node, NodeKind kind = NodeKind::port) {
        nodePlace(node).kind = kind;
        if (parent != 0) memoryTreeSetChildren(parent);
        const TreeItem item = memoryTreeInsert(
            TreeInsertRequest{parent, text, static_cast<int>(std::string(text).size()), image != 0, image, image, node});
        memoryTreeExpand(parent);
        return item;
    }
    static std::vector<std::wstring> prefixes(bool unicodeLines) {
        std::vector<std::wstring> shown;
        for (const TreeRow& row : visibleTreeRows(unicodeLines)) shown.push_back(row.prefix);
        return shown;
    }
    TreeItem root = 0, controller = 0, port2 = 0;
};

TEST_F(TerminalTree, RowsDrawLinesAndButtonsBelowEachParent) {
    EXPECT_EQ(prefixes(false), (std::vector<std::wstring>{
                                   L"[-] ",
                                   L" `-[-] ",
                                   L"    |---- ",
                                   L"    `-[-] ",
                                   L"       `---- ",
                               }));
    EXPECT_EQ(prefixes(true)[2], L"    \u251c\u2500\u2500\u2500\u2500 ");
    const std::vector<TreeRow> rows = visibleTreeRows(false);
    EXPECT_EQ(treeButtonColumn(rows[3]), 6);
    EXPECT_EQ(rows[3].prefix.substr(6, 3), L"[-]");
    EXPECT_EQ(treeRowIndex(rows, port2), 3);
}

TEST_F(TerminalTree, ACollapsedItemHidesItsChildren) {
    setItemExpanded(*findMemoryTreeItem(port2), false);
    EXPECT_EQ(prefixes(false).back(), L"    `-[+] ");
    setItemExpanded(*findMemoryTreeItem(root), false);
    EXPECT_EQ(prefixes(false), std::vector<std::wstring>{L"[+] "});
    EXPECT_EQ(treeRowIndex(visibleTreeRows(false), port2), -1);
}

// Ports (two, four, ... levels down) without a device go; a device without
// children stays, and the last sibling shown gets the closing branch.
TEST_F(TerminalTree, EmptyPortsCanBeHidden) {
    add(controller, "Port 3", 1, 5);
    std::vector<std::wstring> texts;
    for (const TreeRow& row : visibleTreeRows(false, true)) texts.push_back(row.prefix + L"|");
    EXPECT_EQ(texts, (std::vector<std::wstring>{L"[-] |", L" `-[-] |", L"    `-[-] |", L"       `---- |"}));
    EXPECT_EQ(visibleTreeRows(false, false).size(), 6u);
    // A controller with only empty ports shows no button while they are hidden.
    findMemoryTreeItem(port2)->children.clear();
    ++memoryTree.version;  // changed behind the tree operations' back
    EXPECT_EQ(visibleTreeRows(false, true).back().prefix, L" `---- ");
    EXPECT_FALSE(visibleTreeRows(false, true).back().hasButton);
}

TEST_F(InUtf8Locale, CutTextsEndInAMark) {
    struct Case {
        const wchar_t* text;
        int columns;
        bool unicodeLines;
        const wchar_t* shown;
    };
    const Case cases[] = {
        {L"Optical Mouse", 13, true, L"Optical Mouse"},  // fits: no mark
        {L"Optical Mouse", 14, true, L"Optical Mouse "},
        {L"Optical Mouse", 12, true, L"Optical Mou\u2026"},
        {L"Optical Mouse", 12, false, L"Optical Mou~"},
        {L"a\u6f22b", 3, true, L"a\u2026 "},  // the wide character does not fit before the mark
        {L"abc", 1, false, L"~"},
        {L"abc", 0, false, L""},
    };
    for (const Case& c : cases) EXPECT_EQ(cutText(c.text, c.columns, c.unicodeLines), c.shown) << c.text;
}

// A pane converts only what it can show: just past its width.
TEST_F(InUtf8Locale, LongTextsAreConvertedOnlyAsFarAsAPaneShows) {
    const std::string longName(1 << 20, 'x');
    EXPECT_EQ(displayText(longName, locale, 10), std::wstring(11, L'x'));
    EXPECT_EQ(displayText(longName, ansi, 0), L"x");
    EXPECT_EQ(displayText("\x1b\x1b\x1b", ansi, 3), L"^[^[");  // whole escapes, never half of one
    EXPECT_EQ(displayText(longName, ansi).size(), longName.size());
    // Wrapping a long word costs each row its own width, and keeps every character.
    const std::vector<std::wstring> rows = wrappedText(std::wstring(100000, L'x') + L" end", 80, 4);
    const std::size_t continued = (100000 - 80) / 76;  // full rows after the first; the rest ends the text
    EXPECT_EQ(rows.size(), 1 + continued + 1);
    EXPECT_EQ(rows.back(), L"    " + std::wstring(100000 - 80 - continued * 76, L'x') + L" end");
}

}  // namespace
