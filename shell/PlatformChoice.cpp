#include "shell/PlatformChoice.h"

#include "platform/simulated/SimulatedPlatform.h"
#ifndef _WIN32
#include "platform/linux/LinuxPlatform.h"
#endif

bool selectPlatform(const PlatformChoice& choice, std::string* message) {
    if (!choice.machineFile.empty()) {
        if (!loadSimulatedMachine(choice.machineFile, message)) return false;
        usePlatform(&simulatedPlatform);
        return true;
    }
#ifdef _WIN32
    (void)choice;
    *message = "this build scans simulated machines only: use --machine FILE";
    return false;
#else
    if (!prepareLinuxPlatform(choice.rootDir, message)) return false;
    usePlatform(&linuxPlatform);
    return true;
#endif
}
