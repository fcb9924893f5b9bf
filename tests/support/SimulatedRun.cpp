#include "support/SimulatedRun.h"

#include <fstream>
#include <iterator>

#include "platform/HostedPlatform.h"
#include "platform/common/MemoryTree.h"
#include "platform/common/MessageLog.h"
#include "platform/simulated/SimulatedPlatform.h"
#include "shell/ScanCommands.h"
#include "shell/dump/DumpFormat.h"

namespace {

// The dump of one fresh run, or the load error.
bool runMachine(const std::string& machinePath, std::string* loadError) {
    resetRunState();
    std::string message;
    if (!loadSimulatedMachine(machinePath, &message)) {
        *loadError = "LOAD ERROR: " + message;
        return false;
    }
    usePlatform(&simulatedPlatform);
    runFirstScan();
    return true;
}

}  // namespace

void resetRunState() {
    forgetRun();
    memoryTreeDeleteAll();  // whichever table filled it
    setMessageBoxHandler(nullptr);
    useHostedPlatform(nullptr);
}

std::string runSimulatedMachineJson(const std::string& machinePath) {
    std::string loadError;
    return runMachine(machinePath, &loadError) ? formatDumpJson() : loadError;
}

std::string runSimulatedMachineText(const std::string& machinePath) {
    std::string loadError;
    return runMachine(machinePath, &loadError) ? formatDumpText(false) : loadError;
}

std::string readTextFile(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}
