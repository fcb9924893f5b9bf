#include "CaptureSupport.h"

#include <gtest/gtest.h>

#include "platform/simulated/SimulatedPlatform.h"
#include "shell/CaptureCommands.h"
#include "shell/ScanCommands.h"
#include "shell/dump/DumpFormat.h"
#include "support/SimulatedRun.h"

void useMachineText(const std::string& json) {
    std::string message;
    ASSERT_TRUE(loadSimulatedMachineText(json, "machine", &message)) << message;
    usePlatform(&simulatedPlatform);
}

RoundTrip captureAndReplay(void (*selectTable)(), bool maskSerials) {
    RoundTrip trip;
    resetRunState();
    selectTable();
    startCapturing();
    runFirstScan();
    trip.liveDump = formatDumpJson();
    const Capture capture = captureOfScan(maskSerials, true);
    trip.capture = capture.machineJson;
    trip.inexactAnswers = capture.inexactAnswers;
    std::string message;
    if (!replayMachine(trip.capture, "capture", &message)) {
        ADD_FAILURE() << message;
        return trip;
    }
    trip.replayedDump = formatDumpJson();
    return trip;
}
