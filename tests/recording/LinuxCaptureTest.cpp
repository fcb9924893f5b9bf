// The Linux table captured: a copied tree, a hand-made one with hubs and
// texts the locale's charset writes otherwise than Windows-1252, and the
// live machine; each capture replayed on the simulated table.
#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>

#include "CaptureSupport.h"
#include "LinuxTableSupport.h"
#include "platform/linux/UsbIdFile.h"
#include "shell/CaptureCommands.h"
#include "shell/ScanCommands.h"
#include "shell/details/NodeDetails.h"
#include "shell/dump/DumpFormat.h"
#include "support/SimulatedRun.h"

namespace {

std::string treeRoot;

void useTree() { useLinuxTable(treeRoot); }

RoundTrip roundTripOfTree(const std::string& root) {
    treeRoot = root;
    return captureAndReplay(useTree, false);
}

}  // namespace

TEST(LinuxCapture, CopiedTreeReplays) {
    const RoundTrip trip = roundTripOfTree(captureRoot());
    EXPECT_EQ(trip.replayedDump, trip.liveDump);
    EXPECT_EQ(trip.inexactAnswers, 0);
}

struct DetailedDumps {
    std::string json;
    std::string text;
};

DetailedDumps dumpsWithDetails() {
    return {formatDumpJson(detailsJsonOfNode), formatDumpText(false, TerminalBytes::asTheyAre, detailsReportOfNode)};
}

// A capture holds the kernel's details and each device's raw descriptor
// blocks as the hosted table gave them: its replay shows them byte for byte,
// the decoded view and the class names from the capture's ID list lines
// included, and the missing-list box the system showed.
TEST(LinuxCapture, DetailsReplayByteForByte) {
    HandMadeTree system;
    system.writeFile("usb.ids", "0627  Maker\n\t0001  Device\nC 03  Human Interface Device\n");
    for (const bool withList : {true, false}) {
        resetRunState();
        useLinuxTable(captureRoot());
        if (withList) useSystemUsbIdLists({system.root + "/usb.ids"});
        startCapturing();
        runFirstScan(readDetailsOfNodes);
        const DetailedDumps live = dumpsWithDetails();
        const Capture capture = captureOfScan(false, true);
        useSystemUsbIdLists({});
        std::string message;
        ASSERT_TRUE(replayMachine(capture.machineJson, "capture", &message, readDetailsOfNodes)) << message;
        EXPECT_TRUE(platformGivesDetails());
        const DetailedDumps replayed = dumpsWithDetails();
        EXPECT_EQ(replayed.json, live.json) << withList;
        EXPECT_EQ(replayed.text, live.text) << withList;
        EXPECT_EQ(capture.inexactAnswers, 0);
        EXPECT_NE(live.json.find("\"descriptors\": [{\"type\": \"Device\""), std::string::npos) << live.json;
        EXPECT_NE(live.json.find(withList ? "\"class_name\": \"Human Interface Device\"" : "apt install usb.ids"),
                  std::string::npos)
            << live.json;
    }
    resetRunState();
}

// A real device may answer one request two ways within a scan; the replay
// can then only give the first answer, and is compared only when none did.
TEST(LinuxCapture, LiveMachineReplays) {
    const RoundTrip trip = roundTripOfTree(std::string());
    if (trip.inexactAnswers == 0)
        EXPECT_EQ(trip.replayedDump, trip.liveDump);
    else
        RecordProperty("inexactAnswers", trip.inexactAnswers);
}

// UTF-8 texts: the capture carries the locale's conversion of every text
// that Windows-1252 would convert otherwise.
TEST(LinuxCapture, HubsAndUtf8TextsReplay) {
    const char* const previous = std::getenv("LC_ALL");
    const std::string saved = previous != nullptr ? previous : "";
    setenv("LC_ALL", "C.UTF-8", 1);
    HandMadeTree tree;
    const std::string root = tree.addRootHub(1, 2, "480");
    const std::string hub = deviceDescriptor(0x09, 0x05e3, 0x0610, 0, 1, 0, 1) +
                            configurationDescriptor(1, 0, 1, interfaceDescriptor(0, 0, 1, 9, 0) +
                                                                 endpointDescriptor(0x81, 3, 1, 12));
    const std::string outer = tree.addDevice(root, "1-1", hub,
        {{"busnum", "1"}, {"devnum", "2"}, {"speed", "480"}, {"maxchild", "2"}, {"product", "Hüb Ünö"},
         {"bConfigurationValue", "1"}});
    tree.addDevice(outer, "1-1.2", deviceDescriptor(0, 0x046d, 0xc016, 1, 2, 0, 1) +
                                       configurationDescriptor(1, 0, 1, interfaceDescriptor(0, 0, 0, 3, 0)),
        {{"busnum", "1"}, {"devnum", "3"}, {"speed", "12"}, {"manufacturer", "Maker ™"}, {"product", "Maus €"},
         {"bConfigurationValue", "1"}});
    const RoundTrip trip = roundTripOfTree(tree.root);
    if (previous != nullptr) setenv("LC_ALL", saved.c_str(), 1); else unsetenv("LC_ALL");
    std::setlocale(LC_CTYPE, "");
    EXPECT_EQ(trip.replayedDump, trip.liveDump);
    EXPECT_NE(trip.liveDump.find("Maus \\u00e2\\u0082\\u00ac"), std::string::npos) << trip.liveDump;  // UTF-8 bytes
    EXPECT_NE(trip.capture.find("\"ansiTexts\""), std::string::npos);
}
