// The dump's two forms, over trees built here directly, so that the bytes
// that matter (controls, escapes, Windows-1252) are where the test puts them.
#include <gtest/gtest.h>

#include <algorithm>

#include "model/NodeTable.h"
#include "platform/common/MemoryTree.h"
#include "platform/simulated/SimulatedPlatform.h"
#include "shell/dump/DumpFormat.h"
#include "shell/dump/TerminalText.h"
#include "support/SimulatedRun.h"

namespace {

// A literal with the NULs inside it.
template <std::size_t size>
std::string bytes(const char (&literal)[size]) {
    return std::string(literal, size - 1);
}

// Items go through the node table into the simulated table's in-memory tree.
TreeItem addItem(TreeItem parent, const std::string& text, int image, std::int32_t node, const std::string& report) {
    nodeReport(node) = report;
    return insertTreeItem(parent, text, image, 0, node);
}

// Root, a controller and two ports, the second inserted before the first
// so that node order and insertion order differ.
void buildTree() {
    resetRunState();
    usePlatform(&simulatedPlatform);
    const TreeItem root = addItem(0, "Computer", 0, 0, "Vorlank\r\n\r\nPress ENTER to refresh");
    const TreeItem controller =
        addItem(root, "Esc\x1B[2J \"q\" \\ \xE9", 1, 1, bytes("Name\t\0\x1B\xE9\x7F\r\nA longer label\tx\r\n"));
    addItem(controller, "Port 2", 1, 3, "Error 31 : A much longer failure message\t\r\nStatus\t\xE9t\xE9\r\n");
    addItem(controller, "Port 1", 1, 2, "");
    memoryTreeSelect(root);
}

TEST(DumpFormat, JsonHasEveryNodeInNodeOrderWithEscapedBytes) {
    buildTree();
    shownMessages.push_back({"Cap\xE9", "Line 1\r\nLine 2"});
    EXPECT_EQ(formatDumpJson(),
              "{\n"
              "  \"nodes\": [\n"
              "    {\"node\": 0, \"parent\": null, \"image\": 0, \"text\": \"Computer\", \"report\": "
              "\"Vorlank\\r\\n\\r\\nPress ENTER to refresh\"},\n"
              "    {\"node\": 1, \"parent\": 0, \"image\": 1, \"text\": \"Esc\\u001b[2J \\\"q\\\" \\\\ \\u00e9\", "
              "\"report\": \"Name\\t\\u0000\\u001b\\u00e9\\u007f\\r\\nA longer label\\tx\\r\\n\"},\n"
              "    {\"node\": 2, \"parent\": 1, \"image\": 1, \"text\": \"Port 1\", \"report\": \"\"},\n"
              "    {\"node\": 3, \"parent\": 1, \"image\": 1, \"text\": \"Port 2\", \"report\": "
              "\"Error 31 : A much longer failure message\\t\\r\\nStatus\\t\\u00e9t\\u00e9\\r\\n\"}\n"
              "  ],\n"
              "  \"selected\": 0,\n"
              "  \"messages\": [\n"
              "    {\"caption\": \"Cap\\u00e9\", \"text\": \"Line 1\\r\\nLine 2\"}\n"
              "  ]\n"
              "}\n");
}

TEST(DumpFormat, JsonOfAnEmptyRun) {
    resetRunState();
    EXPECT_EQ(formatDumpJson(), "{\n  \"nodes\": [],\n  \"selected\": null,\n  \"messages\": []\n}\n");
}

TEST(DumpFormat, TextDrawsTheTreeWithLabelsLinedUp) {
    buildTree();
    // Not for a terminal: the bytes go out as they are.
    EXPECT_EQ(formatDumpText(false),
              "[0] Computer\n"
              "    Vorlank\n"
              "\n"
              "    Press ENTER to refresh\n"
              "\n"
              "  [1] Esc\x1B[2J \"q\" \\ \xE9\n" +
                  bytes("      Name            \0\x1B\xE9\x7F\n") +
                  "      A longer label  x\n"
                  "\n"
                  "    [3] Port 2\n"
                  "        Error 31 : A much longer failure message\n"  // no value: not padded, not counted
                  "        Status  \xE9t\xE9\n"
                  "\n"
                  "    [2] Port 1\n"
                  "\n");
}

TEST(DumpFormat, TextForATerminalEscapesControlsAndConvertsTheCodePage) {
    buildTree();
    const std::string text = formatDumpText(true, TerminalBytes::windows1252ToUtf8);
    EXPECT_NE(text.find("  [1] Esc\\x1B[2J \"q\" \\ \xC3\xA9\n"), std::string::npos) << text;
    EXPECT_NE(text.find("      Name            \\x00\\x1B\xC3\xA9\\x7F\n"), std::string::npos) << text;
    // é takes one column: "Status" pads as before.
    EXPECT_NE(text.find("        Status  \xC3\xA9t\xC3\xA9\n"), std::string::npos) << text;
}

TEST(DumpFormat, TerminalTextNeverPassesAControl) {
    struct Case {
        std::string bytes;
        TerminalBytes mode;
        std::string shown;
    };
    const Case cases[] = {
        {"a\tb", TerminalBytes::asTheyAre, "a\tb"},
        {"\x1B[31m\x07\r\n", TerminalBytes::asTheyAre, "\\x1B[31m\\x07\\x0D\\x0A"},
        {"\x7F\x80\x9B\x9F\xA0\xE9", TerminalBytes::asTheyAre, "\\x7F\\x80\\x9B\\x9F\xA0\xE9"},  // C1 bytes too
        {"\x80\x9B\xE9\x99", TerminalBytes::windows1252ToUtf8, "\xE2\x82\xAC\xE2\x80\xBA\xC3\xA9\xE2\x84\xA2"},
        {"\x81\x8D\x8F\x90\x9D", TerminalBytes::windows1252ToUtf8, "\\x81\\x8D\\x8F\\x90\\x9D"},  // C1 code points
        {"\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80", TerminalBytes::utf8, "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80"},
        {"\xC2\x9B" "1m", TerminalBytes::utf8, "\\xC2\\x9B1m"},            // CSI as UTF-8
        {"\xC0\x9B\xFF\xE2\x82", TerminalBytes::utf8, "\\xC0\\x9B\\xFF\\xE2\\x82"},  // overlong, invalid, cut
        {"\xED\xA0\x80", TerminalBytes::utf8, "\\xED\\xA0\\x80"},          // a surrogate
    };
    for (const Case& c : cases) EXPECT_EQ(terminalText(c.bytes, c.mode), c.shown) << c.shown;
}

std::size_t lineCount(const std::string& text) {
    return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
}

// A product string holding CR LF and a made-up "Serial number" line: the
// text dump keeps it inside its one line, escaped, so it has as many lines
// as the same machine with a plain product string; the JSON keeps its bytes.
TEST(DumpFormat, DeviceLineBreaksNeverEndALine) {
    const std::string machines = VORLANK_SOURCE_DIR "/tests/";
    const std::string plain = runSimulatedMachineText(machines + "terminal/machines/mouse.json");
    const std::string forged = runSimulatedMachineText(machines + "dump/machines/forged-lines.json");
    const std::string product = "Optical Mouse\\x0D\\x0A          Serial number         FORGED-123";
    EXPECT_EQ(lineCount(forged), lineCount(plain));
    EXPECT_NE(forged.find("      [4] " + product + " (Brightpoint)\n"), std::string::npos) << forged;
    EXPECT_NE(forged.find("          Product               " + product + "\n"), std::string::npos) << forged;
    EXPECT_EQ(forged.find("\n          Serial number         FORGED"), std::string::npos) << forged;
    // On a terminal the same bytes show as the terminal escaping writes them.
    const std::string shown = formatDumpText(true, TerminalBytes::windows1252ToUtf8);
    EXPECT_EQ(lineCount(shown), lineCount(plain));
    EXPECT_NE(shown.find("Product               " + product + "\n"), std::string::npos) << shown;
    EXPECT_NE(runSimulatedMachineJson(machines + "dump/machines/forged-lines.json")
                  .find("Product       \\tOptical Mouse\\r\\n          Serial number         FORGED-123\\r\\n"),
              std::string::npos);
}

TEST(DumpFormat, MessageLineKeepsTheTextOnOneLine) {
    EXPECT_EQ(formatMessageLine({"Vorlank - Usb-Id file not found", "A !\r\nB\r\nC"}),
              "vorlank-dump: Vorlank - Usb-Id file not found: A ! B C");
}

TEST(DumpFormat, SimulatedRunOfARootOnlyMachine) {
    const std::string machines = VORLANK_SOURCE_DIR "/tests/dump/machines/";
    EXPECT_EQ(runSimulatedMachineJson(machines + "root-only.json"),
              "{\n"
              "  \"nodes\": [\n"
              "    {\"node\": 0, \"parent\": null, \"image\": 0, \"text\": \"Computer\", \"report\": "
              "\"Vorlank\\r\\n\\r\\nPress ENTER to refresh\"}\n"
              "  ],\n"
              "  \"selected\": 0,\n"
              "  \"messages\": []\n"
              "}\n");
    EXPECT_EQ(runSimulatedMachineText(machines + "root-only.json"),
              "[0] Computer\n    Vorlank\n\n    Press ENTER to refresh\n\n");
    EXPECT_EQ(runSimulatedMachineJson(machines + "bad-shape.json"),
              "LOAD ERROR: " + machines + "bad-shape.json: /devices/\\\\.\\HCD0/openLastError: expected an integer");
}

}  // namespace
