// vorlank-dump's filters: the values each takes, and the nodes they keep
// (those that match and their ancestors) on a simulated machine, where -d
// needs only the IDs the scan read.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <sstream>

#include "shell/dump/DumpFormat.h"
#include "shell/dump/NodeFilter.h"
#include "support/SimulatedRun.h"

namespace {

using FilterReader = bool (*)(const std::string&, NodeFilter*, std::string*);

TEST(NodeFilter, ValuesOfEachForm) {
    struct Case {
        FilterReader read;
        std::string value;
        bool valid;
    };
    const Case cases[] = {
        {readIdFilter, "046d:c077", true},     {readIdFilter, "46D:", true},
        {readIdFilter, "046d", false},         {readIdFilter, ":c077", false},
        {readIdFilter, "12345:1", false},      {readIdFilter, "046d:c07g", false},
        {readBusDeviceFilter, "1:3", true},    {readBusDeviceFilter, "1:", true},
        {readBusDeviceFilter, "3", true},      {readBusDeviceFilter, ":3", true},
        {readBusDeviceFilter, ":", false},     {readBusDeviceFilter, "1:x", false},
        {readBusDeviceFilter, "1000", false},  {readPortPathFilter, "1-2", true},
        {readPortPathFilter, "3-1.4.2", true}, {readPortPathFilter, "1", false},
        {readPortPathFilter, "1-", false},     {readPortPathFilter, "1-2.", false},
        {readPortPathFilter, "-2", false},     {readPortPathFilter, "1-2-3", false},
    };
    for (const Case& c : cases) {
        NodeFilter filter;
        std::string fault;
        EXPECT_EQ(c.read(c.value, &filter, &fault), c.valid) << c.value;
        EXPECT_EQ(fault.empty(), c.valid) << c.value;
        if (!c.valid) {
            EXPECT_NE(fault.find(c.value), std::string::npos) << fault;
        }
    }
    NodeFilter filter;
    std::string fault;
    ASSERT_TRUE(readIdFilter("46D:", &filter, &fault));
    EXPECT_EQ(filter.vendorId, 0x046d);
    EXPECT_FALSE(filter.byProduct);
    ASSERT_TRUE(readBusDeviceFilter(":3", &filter, &fault));
    EXPECT_FALSE(filter.byBus);
    EXPECT_EQ(filter.device, 3u);
}

std::vector<int> nodesOf(const std::string& dumpJson) {
    std::vector<int> numbers;
    const nlohmann::json dump = nlohmann::json::parse(dumpJson);
    for (const auto& node : dump["nodes"]) numbers.push_back(node["node"]);
    return numbers;
}

// The "[N] " of each item line, indented two spaces a level.
std::vector<int> itemsOf(const std::string& text) {
    std::vector<int> numbers;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        const std::size_t first = line.find_first_not_of(' ');
        if (first != std::string::npos && first % 2 == 0 && line[first] == '[')
            numbers.push_back(std::stoi(line.substr(first + 1)));
    }
    return numbers;
}

// hub-chain: hub 3 (1111:0001) on port 2 carries hub 5 (1111:0002) on its
// port 4, which carries device 7 (2222:0005); device 10 (3333:0003) sits on
// the controller's second port.
TEST(NodeFilter, IdsKeepTheirMatchesAndAncestorsInEveryForm) {
    struct Case {
        std::string ids;
        std::vector<int> nodes;
        std::string listed;  // --list: the matches alone, no ancestors
    };
    const Case cases[] = {
        {"2222:0005", {0, 1, 2, 3, 4, 5, 6, 7}, "2222:0005"},
        {"1111:", {0, 1, 2, 3, 4, 5}, "1111:0001 1111:0002"},
        {"3333:3", {0, 1, 9, 10}, "3333:0003"},
        {"3333:0004", {}, ""},
    };
    ASSERT_NE(runSimulatedMachineJson(VORLANK_SOURCE_DIR "/tests/scan/machines/hub-chain.json").find("\"nodes\""),
              std::string::npos);
    for (const Case& c : cases) {
        NodeFilter filter;
        std::string fault;
        ASSERT_TRUE(readIdFilter(c.ids, &filter, &fault)) << fault;
        const NodeSelection shown = selectNodes(filter);
        EXPECT_EQ(nodesOf(formatDumpJson(nullptr, shown)), c.nodes) << c.ids;
        // The text shows the same nodes, as --tree does (which needs details for more than names).
        EXPECT_EQ(itemsOf(formatDumpText(false, TerminalBytes::asTheyAre, nullptr, shown)), c.nodes) << c.ids;
        EXPECT_EQ(itemsOf(formatDumpTree(false, TerminalBytes::asTheyAre, shown)), c.nodes) << c.ids;
        // Without the kernel's numbers each line says so, in node order.
        std::string listed;
        std::istringstream lines(formatDumpList(false, TerminalBytes::asTheyAre, shown));
        for (std::string line; std::getline(lines, line);)
            if (line.rfind("Bus --- Device ---: ID ", 0) == 0)
                listed += (listed.empty() ? "" : " ") + line.substr(23, 9);
        EXPECT_EQ(listed, c.listed) << c.ids;
    }
}

}  // namespace
