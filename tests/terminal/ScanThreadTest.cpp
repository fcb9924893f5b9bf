// The scan's thread hands the tree over first and its details and checks
// after them: a hosted table whose details wait for the test holds the
// scan between the two, so that what the key thread may read there is seen.
#include <gtest/gtest.h>
#include <poll.h>

#include <condition_variable>
#include <mutex>
#include <string>

#include "platform/HostedPlatform.h"
#include "platform/common/MemoryTree.h"
#include "platform/simulated/SimulatedPlatform.h"
#include "shell/checks/Findings.h"
#include "shell/details/NodeDetails.h"
#include "shell/terminal/ScanThread.h"
#include "shell/terminal/TerminalScreen.h"
#include "shell/terminal/TerminalState.h"
#include "support/SimulatedRun.h"

namespace {

const std::string machine = std::string(VORLANK_SOURCE_DIR) + "/tests/checks/machines/port-statuses.json";

// The details of every node wait until the test lets them go.
std::mutex gate;
std::condition_variable gateMoved;
bool detailsAsked = false;
bool detailsLetGo = false;
bool viewEnded = false;  // the scan's view: ended after its checks

bool heldDetails(const NodePlace&, NodeDetails* details) {
    std::unique_lock<std::mutex> held(gate);
    detailsAsked = true;
    gateMoved.notify_all();
    gateMoved.wait(held, [] { return detailsLetGo; });
    details->push_back(DetailField{"test", "Held field", "1", "let go", {}});
    return true;
}

void endView() {
    const std::lock_guard<std::mutex> held(gate);
    viewEnded = true;
    gateMoved.notify_all();
}
std::string noNote() { return {}; }
std::string sameText(const std::string& utf8) { return utf8; }

const HostedPlatformOps heldHosted = {
    .name = "held",
    .scanBegins = [] {},
    .scanEnds = endView,
    .nodeDetails = heldDetails,
    .descriptorBlocks = nullptr,
    .deviceStrings = nullptr,
    .reportText = sameText,
    .openDeviceEvents = nullptr,  // what a scan never asks
    .readDeviceEvents = nullptr,
    .closeDeviceEvents = nullptr,
    .accessNote = nullptr,
    .missingIdListNote = noNote,
};

// The next news, as the key thread's poll gets it; none after 10 s.
ScanNews nextNews() {
    for (int tries = 0; tries < 100; ++tries) {
        ShownMessage box;
        const ScanNews news = takeScanNews(&box);
        if (news == ScanNews::messageBox) messageBoxClosed();
        if (news != ScanNews::none && news != ScanNews::messageBox) return news;
        pollfd wake{scanNewsFd(), POLLIN, 0};
        poll(&wake, 1, 100);
    }
    return ScanNews::none;
}

class HeldScan : public ::testing::Test {
protected:
    void SetUp() override {
        resetRunState();
        std::string message;
        ASSERT_TRUE(loadSimulatedMachine(machine, &message)) << message;
        usePlatform(&simulatedPlatform);
        useHostedPlatform(&heldHosted);
        terminalState = TerminalState{};
        detailsAsked = detailsLetGo = viewEnded = false;
    }
    void TearDown() override {
        letDetailsGo();
        if (scanRunning()) finishScan();
        resetRunState();
        terminalState = TerminalState{};
    }
    static void letDetailsGo() {
        const std::lock_guard<std::mutex> held(gate);
        detailsLetGo = true;
        gateMoved.notify_all();
    }
    static void waitForDetailsAsked() {
        std::unique_lock<std::mutex> held(gate);
        gateMoved.wait(held, [] { return detailsAsked; });
    }
};

// Between the news the tree and reports are whole, the details pane says
// they are being read, and nothing the checks make has come; after the
// end, the pane made while they were read is made again.
TEST_F(HeldScan, TheTreeComesBeforeTheDetailsAndChecks) {
    startScan(ScanKind::first);
    ASSERT_EQ(nextNews(), ScanNews::treeMade);
    terminalState.checking = true;
    terminalState.showDetails = true;
    waitForDetailsAsked();
    EXPECT_FALSE(memoryTree.items.empty());
    EXPECT_TRUE(scanRunning());
    ShownMessage box;
    EXPECT_EQ(takeScanNews(&box), ScanNews::none);
    ASSERT_GE(memoryTree.items.size(), 2u);
    const MemoryTreeItem* controller = &memoryTree.items[1];  // the computer has no details of the system's
    const std::vector<std::wstring>& beingRead = reportRowsOf(controller->param, 80);
    ASSERT_FALSE(beingRead.empty());
    EXPECT_EQ(beingRead.front(), L"Reading the details and making the checks...");

    letDetailsGo();
    ASSERT_EQ(nextNews(), ScanNews::ended);
    finishScan();
    terminalState.checking = false;
    EXPECT_FALSE(scanRunning());
    EXPECT_EQ(findingsCountText(), "6 problems, 1 note");
    bool heldFieldShown = false;
    for (const std::wstring& row : reportRowsOf(controller->param, 80))
        heldFieldShown = heldFieldShown || row.find(L"Held field") != std::wstring::npos;
    EXPECT_TRUE(heldFieldShown);
}

// A key thread that looks only once the checks are made finds the tree's
// news first all the same, then the end's until the thread is joined.
TEST_F(HeldScan, NewsTakenLateComeInTheirOrder) {
    letDetailsGo();
    startScan(ScanKind::first);
    {
        std::unique_lock<std::mutex> held(gate);
        gateMoved.wait(held, [] { return viewEnded; });
    }
    ShownMessage box;
    EXPECT_EQ(takeScanNews(&box), ScanNews::treeMade);
    EXPECT_EQ(nextNews(), ScanNews::ended);
    EXPECT_EQ(takeScanNews(&box), ScanNews::ended);
    finishScan();
    EXPECT_EQ(takeScanNews(&box), ScanNews::none);
    EXPECT_EQ(findingsCountText(), "6 problems, 1 note");
}

}  // namespace
