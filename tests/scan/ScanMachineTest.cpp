// Each machine file under machines/ scanned as vorlank-dump does, compared
// with its expected dump under expected/ (written from the reports' rules,
// every line reviewed).
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>

#include "platform/simulated/SimulatedPlatform.h"
#include "shell/ScanCommands.h"
#include "shell/dump/DumpFormat.h"
#include "support/SimulatedRun.h"

namespace {

const std::string scanTests = std::string(VORLANK_SOURCE_DIR) + "/tests/scan/";

nlohmann::json parsedDump(const std::string& text) {
    return nlohmann::json::parse(text, nullptr, false);
}

// An open hub's handle value is the platform's own choice; the expected dumps
// show it as "<open handle>" and keep only FFFFFFFF, the failed open.
std::string withOpenHandlesMasked(std::string dump) {
    const std::string label = "HUB handle\\t";
    for (std::size_t at = dump.find(label); at != std::string::npos; at = dump.find(label, at + 1)) {
        const std::size_t value = at + label.size();
        const std::string digits = dump.substr(value, 8);
        const bool eightHexDigits =
            digits.size() == 8 && digits.find_first_not_of("0123456789ABCDEF") == std::string::npos;
        if (eightHexDigits && digits != "FFFFFFFF") dump.replace(value, 8, "<open handle>");
    }
    return dump;
}

// The first node whose item or report differs, for a readable failure.
std::string firstDifference(const nlohmann::json& actual, const nlohmann::json& expected) {
    const auto& actualNodes = actual["nodes"];
    const auto& expectedNodes = expected["nodes"];
    for (std::size_t i = 0; i < actualNodes.size() && i < expectedNodes.size(); ++i) {
        if (actualNodes[i] != expectedNodes[i]) {
            return "node entry " + std::to_string(i) + "\n actual:   " + actualNodes[i].dump() +
                   "\n expected: " + expectedNodes[i].dump();
        }
    }
    if (actualNodes.size() != expectedNodes.size()) {
        return "node count " + std::to_string(actualNodes.size()) + " instead of " +
               std::to_string(expectedNodes.size());
    }
    return "selected or messages: " + actual["messages"].dump() + " instead of " + expected["messages"].dump();
}

class ScanMachine : public testing::TestWithParam<const char*> {};

TEST_P(ScanMachine, DumpMatchesExpected) {
    const std::string name = GetParam();
    const std::string dump = runSimulatedMachineJson(scanTests + "machines/" + name + ".json");
    const nlohmann::json actual = parsedDump(withOpenHandlesMasked(dump));
    const nlohmann::json expected = parsedDump(readTextFile(scanTests + "expected/" + name + ".json"));
    ASSERT_FALSE(actual.is_discarded()) << dump;
    ASSERT_FALSE(expected.is_discarded()) << "expected/" << name << ".json is not JSON";
    EXPECT_TRUE(actual == expected) << firstDifference(actual, expected);
}

// ENTER throws everything away and scans again: the same tree and reports,
// and no second message box.
TEST_P(ScanMachine, RefreshGivesTheSameDump) {
    const std::string first = runSimulatedMachineJson(scanTests + "machines/" + GetParam() + ".json");
    runRefresh();
    EXPECT_EQ(withOpenHandlesMasked(formatDumpJson()), withOpenHandlesMasked(first));
}

INSTANTIATE_TEST_SUITE_P(Machines, ScanMachine,
                         testing::Values("typical", "controller-failures", "port-failures", "hub-chain",
                                         "hub-failures", "descriptors", "hub-names-repeated",
                                         "registry-names"));

// Past the 151 entries the table starts with, node numbers simply go on.
TEST(ScanManyNodes, NodesPastTheFirstTableKeepTheirNumbersAndReports) {
    const nlohmann::json dump = parsedDump(runSimulatedMachineJson(scanTests + "machines/many-nodes.json"));
    ASSERT_FALSE(dump.is_discarded());
    const auto& nodes = dump["nodes"];
    ASSERT_EQ(nodes.size(), 258u);  // root, controller, 255 ports, one device
    const std::string unanswered =
        "Error F, node connection information not returned.\t\r\n"
        "Error 31 : A device attached to the system is not functioning.\t\r\n";
    for (int port = 1; port <= 255; ++port) {
        const auto& node = nodes[static_cast<std::size_t>(port + 1)];
        ASSERT_EQ(node["node"], port + 1);
        ASSERT_EQ(node["parent"], 1);
        ASSERT_EQ(node["text"], "Port " + std::to_string(port));
        if (port < 255) {
            ASSERT_EQ(node["report"], unanswered) << "port " << port;
        }
    }
    EXPECT_EQ(nodes[257]["node"], 257);
    EXPECT_EQ(nodes[257]["parent"], 256);
    EXPECT_EQ(nodes[257]["text"], "Not in data file (Not in data file)");
    EXPECT_EQ(nodes[257]["report"].get<std::string>().rfind("Descriptor type     \t0x01\r\n", 0), 0u);
}

// Every port of the root hub names hub X, every port of X names hub Y, every
// port of Y names X: each hub is walked once, so the tree stays linear in the
// ports (once it grew 255-fold a level until memory ran out).
TEST(ScanRepeatedHubNames, AHubNamedByEveryPortIsWalkedOnce) {
    const std::string guid = "#{f18a0e88-c30c-11d0-8815-00a0c906bed8}";
    const auto portsNaming = [](const std::string& name) {
        std::string ports;
        for (int port = 1; port <= 255; ++port) {
            ports += (port > 1 ? ",\"" : "\"") + std::to_string(port) +
                     "\":{\"connectionInformation\":{\"deviceIsHub\":1,\"connectionStatus\":1,"
                     "\"deviceDescriptor\":\"12 01 00 02 09 00 00 40 55 55 01 00 00 01 00 00 00 01\"},"
                     "\"connectionName\":\"" + name + "\"}";
        }
        return "{\"nodeInformation\":{\"bNumberOfPorts\":255},\"ports\":{" + ports + "}}";
    };
    const std::string root = "USB#ROOT_HUB#1" + guid, x = "USB#X#1" + guid, y = "USB#Y#1" + guid;
    const std::string machine = "{\"usbIdsMissing\":true,\"devices\":{"
                                "\"\\\\\\\\.\\\\HCD0\":{\"driverKeyName\":\"k\",\"rootHubName\":\"" + root + "\"},"
                                "\"\\\\\\\\.\\\\" + root + "\":" + portsNaming(x) + ","
                                "\"\\\\\\\\.\\\\" + x + "\":" + portsNaming(y) + ","
                                "\"\\\\\\\\.\\\\" + y + "\":" + portsNaming(x) + "}}";
    resetRunState();
    std::string message;
    ASSERT_TRUE(loadSimulatedMachineText(machine, "generated", &message)) << message;
    usePlatform(&simulatedPlatform);
    runFirstScan();
    const nlohmann::json dump = parsedDump(formatDumpJson());
    const auto& nodes = dump["nodes"];
    // Computer, controller, 255 ports, X, its 255 ports, Y, its 255 ports.
    ASSERT_EQ(nodes.size(), 769u);
    // Depth first: root port 1 (2), X (3), X's port 1 (4), Y (5), Y's ports (6 to 260),
    // X's other ports (261 to 514), the root's other ports (515 to 768).
    EXPECT_EQ(nodes[3]["parent"], 2);
    EXPECT_EQ(nodes[5]["parent"], 4);
    const auto notWalked = [&](const std::string& hub, const char* why) {
        return "Hub not walked: \\\\.\\" + hub + why + "\t\r\n";
    };
    const auto reportEnds = [&](std::size_t node, const std::string& tail) {
        const std::string report = nodes[node]["report"];
        return report.size() >= tail.size() && report.compare(report.size() - tail.size(), tail.size(), tail) == 0;
    };
    EXPECT_TRUE(reportEnds(6, notWalked(x, " is a hub on the path to this port (a loop)."))) << nodes[6];
    EXPECT_TRUE(reportEnds(261, notWalked(y, " was walked already in this scan."))) << nodes[261];
    EXPECT_TRUE(reportEnds(768, notWalked(x, " was walked already in this scan."))) << nodes[768];
}

}  // namespace
