#include "shell/PlatformChoice.h"

#include "platform/HostedPlatform.h"
#include "platform/simulated/SimulatedPlatform.h"
#ifdef _WIN32
#include "platform/win32/Win32Platform.h"
#else
#include "platform/linux/LinuxPlatform.h"
#endif

bool selectPlatform(const PlatformChoice& choice, std::string* message) {
    if (!choice.machineFile.empty()) {
        if (!loadSimulatedMachine(choice.machineFile, message)) return false;
        usePlatform(&simulatedPlatform);
        useHostedPlatform(simulatedHostedPlatformOfMachine());  // a capture's kernel details, if it has them
        return true;
    }
#ifdef _WIN32
    if (!choice.rootDir.empty()) {
        *message = "--root scans copied Linux trees, on Linux only";
        return false;
    }
    usePlatform(&win32HeadlessPlatform);
    useHostedPlatform(nullptr);
    return true;
#else
    if (!prepareLinuxPlatform(choice.rootDir, message)) return false;
    usePlatform(&linuxPlatform);
    useHostedPlatform(&linuxHostedPlatform);
    return true;
#endif
}
