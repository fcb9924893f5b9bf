#include "shell/CaptureCommands.h"

#include "lookup/UsbIdDatabase.h"
#include "model/NodeTable.h"
#include "platform/common/MemoryTree.h"
#include "platform/common/MessageLog.h"
#include "platform/simulated/SimulatedPlatform.h"
#include "scan/ScanState.h"
#include "shell/ScanCommands.h"

void startCapturing() { usePlatform(recordingPlatformOver(platform)); }

Capture captureOfScan(bool maskSerials, bool withIdLines) {
    CaptureOptions options;
    options.maskSerials = maskSerials;
    options.withIdLines = withIdLines;
    if (withIdLines) options.idLines = usedUsbIdLines();
    return captureOfRecording(options);
}

bool replayMachine(const std::string& machineJson, const std::string& sourceName, std::string* message) {
    if (!loadSimulatedMachineText(machineJson, sourceName, message)) return false;
    memoryTreeDeleteAll();
    shownMessages.clear();
    forgetUsbIdDatabase();
    portParentItem = 0;
    portItem = 0;
    usePlatform(&simulatedPlatform);
    runFirstScan();
    return true;
}
