#include "platform/linux/DeviceNames.h"

#include <cstdio>
#include <cstdlib>

#include "platform/linux/SysfsFiles.h"

namespace {

constexpr std::uint8_t hubClass = 0x09;

// Windows names root hubs by the USB generation they serve.
std::string rootHubKind(const UsbDevice& rootHub) {
    if (isSuperSpeed(rootHub)) return "ROOT_HUB30";
    if (std::strtoul(speedText(rootHub).c_str(), nullptr, 10) >= 480) return "ROOT_HUB20";
    return "ROOT_HUB";
}

}  // namespace

std::string driverKeyNameOfBus(std::uint32_t bus) {
    char instance[16];
    std::snprintf(instance, sizeof instance, "%04u", static_cast<unsigned>(bus));
    return std::string(usbControllerClassGuid) + "\\" + instance;
}

bool busOfDriverKeyInstance(const std::string& instance, std::uint32_t* bus) {
    if (instance.size() < 4 || instance.size() > 9 || instance.find_first_not_of("0123456789") != std::string::npos)
        return false;
    *bus = static_cast<std::uint32_t>(std::strtoul(instance.c_str(), nullptr, 10));
    return driverKeyNameOfBus(*bus) == std::string(usbControllerClassGuid) + "\\" + instance;
}

DeviceIds deviceIdsOf(const std::string& descriptors) {
    auto byte = [&](std::size_t at) { return at < descriptors.size() ? static_cast<std::uint8_t>(descriptors[at]) : 0; };
    return {static_cast<std::uint16_t>(byte(8) | (byte(9) << 8)), static_cast<std::uint16_t>(byte(10) | (byte(11) << 8))};
}

std::string vendorProductText(const DeviceIds& ids) {
    char text[24];
    std::snprintf(text, sizeof text, "VID_%04X&PID_%04X", ids.vendor, ids.product);
    return text;
}

std::string hubDeviceName(const UsbDevice& device) {
    std::string descriptors;
    if (readDeviceDescriptors(device, &descriptors) != 0 || descriptors.size() < 18) return {};
    if (static_cast<std::uint8_t>(descriptors[4]) != hubClass) return {};
    std::uint32_t bus = 0;
    const bool rootHub = busOfRootHubName(device.name, &bus);
    const std::string kind = rootHub ? rootHubKind(device) : vendorProductText(deviceIdsOf(descriptors));
    return "USB#" + kind + "#" + device.name + "#" + usbHubInterfaceGuid;
}

std::string sysfsNameOfHubName(const std::string& hubName) {
    const std::size_t first = hubName.find('#');
    if (first == std::string::npos) return {};
    const std::size_t second = hubName.find('#', first + 1);
    if (second == std::string::npos) return {};
    const std::size_t third = hubName.find('#', second + 1);
    if (third == std::string::npos) return {};
    return hubName.substr(second + 1, third - second - 1);
}

bool deviceNameOfPath(const std::string& path, std::string* name) {
    const std::string prefix = "\\\\.\\";
    if (path.compare(0, prefix.size(), prefix) != 0) return false;
    *name = path.substr(prefix.size());
    return true;
}

std::string sysfsNameOfHubPath(const std::string& hubPath) {
    std::string name;
    return deviceNameOfPath(hubPath, &name) ? sysfsNameOfHubName(name) : std::string();
}
