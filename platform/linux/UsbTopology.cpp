#include "platform/linux/UsbTopology.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>

#include "platform/linux/DescriptorBytes.h"
#include "platform/linux/ScanView.h"
#include "platform/linux/SysfsFiles.h"
#include "platform/linux/SysfsNames.h"

namespace {

// Far above any real device (the kernel caps a configuration at 64 KiB,
// with at most 8 configurations kept).
constexpr std::size_t descriptorFileBytes = 1 << 20;

constexpr std::uint8_t interfaceType = 4;
constexpr std::uint8_t endpointType = 5;

std::uint8_t byteAt(const std::string& bytes, std::size_t offset) {
    return static_cast<std::uint8_t>(bytes[offset]);
}

std::string interfaceFolder(const UsbDevice& device, std::uint32_t configuration, std::uint32_t number) {
    return device.folder + "/" + interfaceName(device.name, configuration, number);
}

}  // namespace

std::vector<std::uint32_t> usbBusNumbers() {
    if (const std::vector<std::uint32_t>* kept = viewedBusNumbers()) return *kept;
    std::vector<std::uint32_t> buses;
    for (const std::string& name : usbDeviceNames()) {
        std::uint32_t bus = 0;
        if (busOfRootHubName(name, &bus)) buses.push_back(bus);
    }
    std::sort(buses.begin(), buses.end());
    buses.erase(std::unique(buses.begin(), buses.end()), buses.end());
    keepBusNumbers(buses);
    return buses;
}

int findUsbDevice(const std::string& name, UsbDevice* device) {
    device->name = name;
    return usbDeviceFolder(name, &device->folder);
}

int childOnPort(const UsbDevice& hub, std::uint32_t port, UsbDevice* child) {
    child->name = deviceNameOnPort(hub.name, port);
    // A child's folder always lies inside its hub's own folder.
    child->folder = hub.folder + "/" + child->name;
    return isPlainFolder(child->folder) ? 0 : ENOENT;
}

int readDeviceDescriptors(const UsbDevice& device, std::string* bytes) {
    return readFileBytes(device.folder + "/descriptors", descriptorFileBytes, bytes);
}

std::string speedText(const UsbDevice& device) {
    std::string speed;
    return readAttributeText(device.folder, "speed", &speed) == 0 ? speed : std::string();
}

bool isSuperSpeed(const UsbDevice& device) {
    return std::strtoul(speedText(device).c_str(), nullptr, 10) >= 5000;
}

std::uint32_t activeConfigurationValue(const UsbDevice& device) {
    std::uint32_t value = 0;
    return readAttributeNumber(device.folder, "bConfigurationValue", 10, &value) == 0 ? value : 0;
}

CurrentSettings currentSettingsOf(const UsbDevice& device, const std::string& configuration) {
    CurrentSettings settings;
    if (configuration.size() < 6) return settings;
    const std::uint32_t value = byteAt(configuration, 5);
    if (configuration.size() > 6 && byteAt(configuration, 0) > 6) settings.iConfiguration = byteAt(configuration, 6);

    bool inCurrentSetting = false;
    for (const std::size_t at : descriptorOffsets(configuration, 0)) {
        const std::size_t length = std::min<std::size_t>(byteAt(configuration, at), configuration.size() - at);
        const std::uint8_t type = byteAt(configuration, at + 1);
        if (type == interfaceType) {
            inCurrentSetting = false;
            if (length < 9) continue;
            const std::uint8_t number = byteAt(configuration, at + 2);
            const std::uint8_t alternate = byteAt(configuration, at + 3);
            const std::string folder = interfaceFolder(device, value, number);
            std::uint32_t current = 0;
            if (readAttributeNumber(folder, "bAlternateSetting", 10, &current) != 0) current = 0;
            if (alternate != current) continue;
            inCurrentSetting = true;
            settings.interfaces.push_back({number, byteAt(configuration, at + 8), folder});
        } else if (type == endpointType && inCurrentSetting && length >= 7) {
            if ((byteAt(configuration, at + 2) & 0x0F) == 0) continue;  // the default pipe is not listed
            settings.endpoints.push_back(configuration.substr(at, 7));
        }
    }
    return settings;
}

std::vector<SysfsString> sysfsStringsOf(const UsbDevice& device, const std::string& descriptors,
                                        const std::string& configuration) {
    std::vector<SysfsString> sources = {
        {byteAt(descriptors, 14), device.folder, "manufacturer"},
        {byteAt(descriptors, 15), device.folder, "product"},
        {byteAt(descriptors, 16), device.folder, "serial"},
    };
    // sysfs holds the active configuration's strings only.
    const std::uint32_t active = activeConfigurationValue(device);
    if (active == 0 || configuration.size() < 6 || byteAt(configuration, 5) != active) return sources;
    const CurrentSettings settings = currentSettingsOf(device, configuration);
    sources.push_back({settings.iConfiguration, device.folder, "configuration"});
    for (const InterfaceSetting& interface : settings.interfaces)
        sources.push_back({interface.iInterface, interface.folder, "interface"});
    return sources;
}
