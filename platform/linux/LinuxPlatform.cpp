#include "platform/linux/LinuxPlatform.h"

// Placeholder until the sysfs and usbfs stand-ins land.
const PlatformOps linuxPlatform{};

bool prepareLinuxPlatform(const std::string&, std::string* message) {
    *message = "live scanning is not available yet";
    return false;
}
