#include "shell/CaptureCommands.h"

#include "lookup/UsbIdDatabase.h"
#include "platform/HostedPlatform.h"
#include "platform/simulated/SimulatedPlatform.h"
#include "shell/ScanCommands.h"

void startCapturing() {
    usePlatform(recordingPlatformOver(platform));
    useHostedPlatform(recordingHostedPlatformOver(hostedPlatform));
}

Capture captureOfScan(bool maskSerials, bool withIdLines) {
    CaptureOptions options;
    options.maskSerials = maskSerials;
    options.withIdLines = withIdLines;
    if (withIdLines) options.idLines = usedUsbIdLines();
    return captureOfRecording(options);
}

bool replayMachine(const std::string& machineJson, const std::string& sourceName, std::string* message,
                   AfterScan afterScan) {
    if (!loadSimulatedMachineText(machineJson, sourceName, message)) return false;
    forgetRun();
    usePlatform(&simulatedPlatform);
    useHostedPlatform(simulatedHostedPlatformOfMachine());  // what the captured system said, never a live one
    runFirstScan(afterScan);
    return true;
}
