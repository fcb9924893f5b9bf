// The checks over simulated Windows machines, which have no system details:
// what the scan's own answers say (connection statuses, hub depths, string
// requests), and the list vorlank-dump --problems prints of them.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "platform/simulated/SimulatedPlatform.h"
#include "shell/ScanCommands.h"
#include "shell/checks/ChecksText.h"
#include "shell/checks/Findings.h"
#include "support/SimulatedRun.h"

namespace {

std::string machinePath(const std::string& name) {
    return std::string(VORLANK_SOURCE_DIR) + "/tests/" + name + ".json";
}

std::vector<std::string> checkedMachine(const std::string& name) {
    resetRunState();
    std::string message;
    EXPECT_TRUE(loadSimulatedMachine(machinePath(name), &message)) << message;
    usePlatform(&simulatedPlatform);
    runFirstScan(checkNodesOfScan);
    std::vector<std::string> found;
    for (const Finding& finding : checksOfScan().findings)
        found.push_back(portPathOfNode(finding.node) + " " + finding.code + " " + severityName(finding.severity));
    return found;
}

TEST(ChecksOverMachines, TheScansOwnAnswersAreChecked) {
    EXPECT_EQ(checkedMachine("checks/machines/port-statuses"),
              (std::vector<std::string>{"HCD0-1 port-enumeration problem", "HCD0-2 port-failure problem",
                                        "HCD0-3 port-overcurrent problem", "HCD0-4 port-power problem",
                                        "HCD0-5 port-bandwidth problem", "HCD0-6 port-nesting problem",
                                        "HCD0-7 strings note"}));
    // The typical machine holds nothing to find, and a hub's failures to
    // answer are the scan's report lines, no finding.
    EXPECT_EQ(checkedMachine("scan/machines/typical"), std::vector<std::string>{});
    EXPECT_EQ(checkedMachine("scan/machines/hub-failures"), std::vector<std::string>{});
}

// One entry a finding, and one saying which checks a machine without
// system details could not make; the text lists each node once.
TEST(ChecksOverMachines, TheListOfFindingsInBothForms) {
    checkedMachine("checks/machines/port-statuses");
    const nlohmann::json list = nlohmann::json::parse(problemsJson());
    ASSERT_EQ(list.size(), 8u);
    EXPECT_EQ(list[0],
              (nlohmann::json{{"node", 2},
                              {"port_path", "HCD0-1"},
                              {"severity", "problem"},
                              {"code", "port-enumeration"},
                              {"finding", "the device on it failed enumeration (connection status 2)"},
                              {"hint", "plug it in again, or try another cable or port; the device may be faulty"}}));
    EXPECT_EQ(list[7]["severity"], "skipped");
    EXPECT_EQ(list[7]["code"], "system-details");

    const std::string text = problemsText([](const std::string& name) { return "<" + name + ">"; });
    EXPECT_EQ(text.rfind("6 problems, 1 note\n[2] HCD0-1  <Port 1>\n    problem (port-enumeration): ", 0), 0u) << text;
    EXPECT_NE(text.find("\n[9] HCD0-7  <Not in data file (Not in data file)>\n    note (strings): 2 string requests "
                        "failed (the last with error 31)\n"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("\nNot checked:\n    speeds, drivers, power, bandwidth and descriptors: "), std::string::npos);
}

}  // namespace
