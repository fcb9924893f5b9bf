/*
 * Builds and takes apart device names by their text alone, without touching the file system. Root
 * hubs are the special case: deviceNameOnPort and interfaceStem ask busOfRootHubName first, since
 * the names below a root hub start from its bus number instead of its own name.
 */
#include "platform/linux/SysfsNames.h"

#include <cstdlib>

bool busOfRootHubName(const std::string& name, std::uint32_t* bus) {
    // At most nine digits may follow "usb", so the largest bus is 999999999 and the conversion
    // below cannot overflow 32 bits.
    if (name.rfind("usb", 0) != 0 || name.size() == 3 || name.size() > 12) return false;
    if (name.find_first_not_of("0123456789", 3) != std::string::npos) return false;
    *bus = static_cast<std::uint32_t>(std::strtoul(name.c_str() + 3, nullptr, 10));
    return true;
}

std::string rootHubDeviceName(std::uint32_t bus) { return "usb" + std::to_string(bus); }

std::string deviceNameOnPort(const std::string& hubName, std::uint32_t port) {
    std::uint32_t bus = 0;
    if (busOfRootHubName(hubName, &bus)) return std::to_string(bus) + "-" + std::to_string(port);
    return hubName + "." + std::to_string(port);
}

bool hubOfDeviceName(const std::string& deviceName, std::string* hubName) {
    const std::size_t dash = deviceName.find('-');
    if (dash == std::string::npos || dash == 0 || deviceName.find(':') != std::string::npos ||
        deviceName.find_first_not_of("0123456789") != dash)
        return false;
    // "1-2.3" is cut at its last dot and gives "1-2"; "1-2" has no dot, so its bus number gives
    // "usb1".
    const std::size_t dot = deviceName.rfind('.');
    *hubName = dot != std::string::npos ? deviceName.substr(0, dot) : "usb" + deviceName.substr(0, dash);
    return true;
}

std::string interfaceStem(const std::string& deviceName) {
    std::uint32_t bus = 0;
    return busOfRootHubName(deviceName, &bus) ? std::to_string(bus) + "-0" : deviceName;
}

std::string interfaceName(const std::string& deviceName, std::uint32_t configuration, std::uint32_t number) {
    return interfaceStem(deviceName) + ":" + std::to_string(configuration) + "." + std::to_string(number);
}

bool isInterfaceName(const std::string& name, const std::string& deviceName) {
    const std::string stem = interfaceStem(deviceName);
    // The colon right after the stem keeps "1-2.3:1.0" from counting as an interface of "1-2".
    return name.size() > stem.size() + 1 && name.compare(0, stem.size(), stem) == 0 && name[stem.size()] == ':';
}

// The ports hang below the hub's interface 0 of its active configuration.
std::string portFolderPath(const std::string& hubName, std::uint32_t configuration, std::uint32_t port) {
    return interfaceName(hubName, configuration, 0) + "/" + hubName + "-port" + std::to_string(port);
}
