#include "platform/linux/KernelDetails.h"

#include <dirent.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>

#include "platform/linux/PciIdList.h"
#include "platform/linux/ScanView.h"
#include "platform/linux/SysfsFiles.h"
#include "platform/linux/UsbTopology.h"

namespace {

// Class devices sit a few levels below their interface (a disk is
// host0/target0:0:0/0:0:0:0/block/sdb/sdb1); a walk stops well past that.
constexpr int deviceNodeDepth = 8;

OptionalText attributeText(const std::string& folder, const std::string& attribute) {
    std::string text;
    if (readAttributeText(folder, attribute, &text) != 0) return std::nullopt;
    return text;
}

// Without the blanks sysfs pads some values with (" 2.00").
OptionalText trimmedAttribute(const std::string& folder, const std::string& attribute) {
    OptionalText text = attributeText(folder, attribute);
    if (!text) return text;
    const std::size_t start = text->find_first_not_of(' ');
    if (start == std::string::npos) return std::nullopt;
    return text->substr(start, text->find_last_not_of(' ') - start + 1);
}

OptionalNumber attributeNumber(const std::string& folder, const std::string& attribute, int base) {
    std::uint32_t number = 0;
    if (readAttributeNumber(folder, attribute, base, &number) != 0) return std::nullopt;
    return number;
}

// The name of the driver a device's `driver` link leads to; the link is read,
// never followed, so a copied tree's dangling link still names its driver.
OptionalText boundDriver(const std::string& folder) {
    std::string target;
    if (readLinkTarget(folder + "/driver", &target) != 0) return std::nullopt;
    const std::string name = target.substr(target.rfind('/') + 1);
    if (name.empty()) return std::nullopt;
    return name;
}

std::string livePath(const std::string& folder) { return folder.substr(sysfsRoot.prefix.size()); }

std::string parentFolder(const std::string& folder) { return folder.substr(0, folder.rfind('/')); }

std::string baseName(const std::string& folder) { return folder.substr(folder.rfind('/') + 1); }

// "0000:00:14.0": domain, bus, slot and function.
bool isPciAddress(const std::string& name) {
    if (name.size() != 12 || name[4] != ':' || name[7] != ':' || name[10] != '.') return false;
    for (const std::size_t at : {0u, 1u, 2u, 3u, 5u, 6u, 8u, 9u, 11u})
        if (!std::isxdigit(static_cast<unsigned char>(name[at]))) return false;
    return true;
}

bool hasDevFile(const std::string& folder) {
    std::string number;
    return readAttributeText(folder, "dev", &number) == 0;
}

// DEVNAME in a class device's uevent: its node below /dev.
OptionalText deviceNodeName(const std::string& folder) {
    const OptionalText uevent = attributeText(folder, "uevent");
    if (!uevent) return std::nullopt;
    const std::string key = "DEVNAME=";
    for (std::size_t start = 0; start < uevent->size();) {
        std::size_t end = uevent->find('\n', start);
        if (end == std::string::npos) end = uevent->size();
        if (uevent->compare(start, key.size(), key) == 0) return "/dev/" + uevent->substr(start + key.size(), end - start - key.size());
        start = end + 1;
    }
    return std::nullopt;
}

// Every node the kernel made below an interface: class devices with a
// device number (tty, hidraw, input, block, sound), and network interfaces,
// which have none and are known by their folder under "net".
void collectDeviceNodes(const std::string& folder, int depth, std::vector<std::string>* nodes) {
    if (depth > deviceNodeDepth) return;
    for (const std::string& name : plainSubfolders(folder)) {
        const std::string child = folder + "/" + name;
        if (name == "power" || name.rfind("ep_", 0) == 0) continue;  // never holds a node
        if (baseName(folder) == "net") {
            nodes->push_back(name);
        } else if (hasDevFile(child)) {
            if (const OptionalText node = deviceNodeName(child)) nodes->push_back(*node);
        }
        collectDeviceNodes(child, depth + 1, nodes);
    }
}

// Where the kernel says its class devices are: every one with a device
// number has a link in /sys/dev/char or /sys/dev/block, every network
// interface one in /sys/class/net. Read once per view, on the live tree only
// (a copied tree's links may lead anywhere, and it may not have them).
struct ClassDevices {
    std::uint64_t view = 0;
    bool known = false;
    std::vector<std::string> numbered;  // resolved folders
    std::vector<std::string> network;
};

void addLinkedFolders(const char* listedPath, std::vector<std::string>* folders) {
    const std::string listed = rootedPath(listedPath);
    std::vector<FolderEntry> entries;
    if (listFolder(listed, &entries) != 0) return;
    for (const FolderEntry& entry : entries) {
        std::string target;
        if (entry.type != DT_LNK || readLinkTarget(listed + "/" + entry.name, &target) != 0 || target.empty()) continue;
        folders->push_back(linkedPath(listed, target));
    }
}

const ClassDevices& classDevices() {
    static ClassDevices kept;
    const std::uint64_t view = scanViewGeneration();
    if (view != 0 && kept.view == view) return kept;
    kept = ClassDevices{view, false, {}, {}};
    std::vector<FolderEntry> entries;
    if (sysfsRoot.copiedTree || listFolder(rootedPath("/sys/dev/char"), &entries) != 0) return kept;
    kept.known = true;
    addLinkedFolders("/sys/dev/char", &kept.numbered);
    addLinkedFolders("/sys/dev/block", &kept.numbered);
    addLinkedFolders("/sys/class/net", &kept.network);
    // Sorted, so that the folders below an interface are found by a search.
    std::sort(kept.numbered.begin(), kept.numbered.end());
    std::sort(kept.network.begin(), kept.network.end());
    return kept;
}

std::vector<std::string> pathParts(const std::string& path) {
    std::vector<std::string> parts;
    for (std::size_t start = 0; start <= path.size();) {
        const std::size_t end = std::min(path.find('/', start), path.size());
        parts.push_back(path.substr(start, end - start));
        start = end + 1;
    }
    return parts;
}

// The nodes the walk below an interface finds, taken from the kernel's own
// lists: the same class devices (at most deviceNodeDepth folders down, none
// inside "power" or an endpoint's folder), in the walk's order.
std::vector<std::string> listedDeviceNodes(const ClassDevices& known, const std::string& interfaceFolder) {
    const std::string head = interfaceFolder + "/";
    std::vector<std::pair<std::vector<std::string>, std::string>> found;  // parts below the interface, node
    for (const std::vector<std::string>* list : {&known.numbered, &known.network}) {
        for (auto at = std::lower_bound(list->begin(), list->end(), head); at != list->end(); ++at) {
            const std::string& folder = *at;
            if (folder.compare(0, head.size(), head) != 0) break;
            std::vector<std::string> parts = pathParts(folder.substr(head.size()));
            if (parts.size() > static_cast<std::size_t>(deviceNodeDepth) ||
                std::any_of(parts.begin(), parts.end(),
                            [](const std::string& part) { return part == "power" || part.rfind("ep_", 0) == 0; }))
                continue;
            const bool inNet = parts.size() >= 2 && parts[parts.size() - 2] == "net";
            if (inNet) {
                found.emplace_back(parts, parts.back());
            } else if (list == &known.numbered) {
                if (const OptionalText node = deviceNodeName(folder)) found.emplace_back(parts, *node);
            }
        }
    }
    // The walk goes folder by folder in name order, each folder before what lies in it.
    std::stable_sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    found.erase(
        std::unique(found.begin(), found.end(), [](const auto& a, const auto& b) { return a.first == b.first; }),
        found.end());
    std::vector<std::string> nodes;
    for (auto& entry : found) nodes.push_back(std::move(entry.second));
    return nodes;
}

std::vector<std::string> deviceNodesBelow(const std::string& interfaceFolder) {
    const ClassDevices& known = classDevices();
    if (known.known) return listedDeviceNodes(known, interfaceFolder);
    std::vector<std::string> nodes;
    collectDeviceNodes(interfaceFolder, 1, &nodes);
    return nodes;
}

InterfaceDetails interfaceDetails(const std::string& folder) {
    InterfaceDetails details;
    details.name = baseName(folder);
    details.number = attributeNumber(folder, "bInterfaceNumber", 16);
    details.alternateSetting = attributeNumber(folder, "bAlternateSetting", 10);
    details.interfaceClass = attributeNumber(folder, "bInterfaceClass", 16);
    details.interfaceSubClass = attributeNumber(folder, "bInterfaceSubClass", 16);
    details.interfaceProtocol = attributeNumber(folder, "bInterfaceProtocol", 16);
    details.driver = boundDriver(folder);
    details.deviceNodes = deviceNodesBelow(folder);
    return details;
}

// The kernel makes folders for the active configuration's interfaces only.
std::vector<InterfaceDetails> activeInterfaces(const UsbDevice& device) {
    std::vector<InterfaceDetails> interfaces;
    for (const std::string& name : plainSubfolders(device.folder))
        if (isInterfaceName(name, device.name)) interfaces.push_back(interfaceDetails(device.folder + "/" + name));
    std::stable_sort(interfaces.begin(), interfaces.end(), [](const InterfaceDetails& a, const InterfaceDetails& b) {
        return a.number.value_or(0xFFFFFFFFu) < b.number.value_or(0xFFFFFFFFu);
    });
    return interfaces;
}

OptionalNumber firstConfigurationValue(const UsbDevice& device) {
    std::string descriptors;
    if (readDeviceDescriptors(device, &descriptors) != 0) return std::nullopt;
    const std::string first = configurationBytes(descriptors, 0);
    if (first.size() < 6) return std::nullopt;
    return static_cast<std::uint8_t>(first[5]);
}

void readLanes(const UsbDevice& device, DeviceDetails* details) {
    // Lanes matter from SuperSpeed Plus on (10000 Mb/s and more).
    if (!details->speed || std::strtod(details->speed->c_str(), nullptr) < 10000) return;
    details->rxLanes = attributeNumber(device.folder, "rx_lanes", 10);
    details->txLanes = attributeNumber(device.folder, "tx_lanes", 10);
}

// From the first list that knows the vendor.
PciNames pciNamesOf(const std::string& controller) {
    const OptionalNumber vendor = attributeNumber(controller, "vendor", 16);
    const OptionalNumber device = attributeNumber(controller, "device", 16);
    if (!vendor || !device || *vendor > 0xFFFF || *device > 0xFFFF) return {};
    for (const char* list : systemPciIdLists) {
        const PciNames names =
            pciNames(rootedFileInTree(list), static_cast<std::uint16_t>(*vendor), static_cast<std::uint16_t>(*device));
        if (!names.vendor.empty()) return names;
    }
    return {};
}

}  // namespace

bool readControllerDetails(std::uint32_t bus, ControllerDetails* details) {
    UsbDevice rootHub;
    if (findUsbDevice(rootHubDeviceName(bus), &rootHub) != 0) return false;
    *details = ControllerDetails{};
    details->bus = bus;
    details->usbVersion = trimmedAttribute(rootHub.folder, "version");
    const std::string controller = parentFolder(rootHub.folder);
    const std::string name = baseName(controller);
    if (isPciAddress(name)) {
        details->pciAddress = name;
        details->pciVendor = attributeNumber(controller, "vendor", 16);
        details->pciDevice = attributeNumber(controller, "device", 16);
        const PciNames names = pciNamesOf(controller);
        details->pciVendorName = names.vendor;
        details->pciDeviceName = names.device;
    } else if (livePath(controller) != "/sys/devices") {
        details->hostDevice = name;
    }
    details->driver = boundDriver(controller);
    details->sysfsPath = livePath(rootHub.folder);
    return true;
}

bool readPortDetails(const std::string& hubName, std::uint32_t port, PortDetails* details) {
    UsbDevice hub;
    if (findUsbDevice(hubName, &hub) != 0) return false;
    *details = PortDetails{};
    details->portPath = deviceNameOnPort(hubName, port);
    const OptionalNumber configuration = attributeNumber(hub.folder, "bConfigurationValue", 10);
    if (!configuration) return true;
    const std::string folder = hub.folder + "/" + portFolderPath(hubName, *configuration, port);
    if (!isPlainFolder(folder)) return true;
    details->connectType = attributeText(folder, "connect_type");
    details->overCurrentCount = attributeNumber(folder, "over_current_count", 10);
    details->sysfsPath = livePath(folder);
    return true;
}

bool readDeviceDetails(const std::string& deviceName, DeviceDetails* details) {
    UsbDevice device;
    if (findUsbDevice(deviceName, &device) != 0) return false;
    *details = DeviceDetails{};
    const std::string& folder = device.folder;
    details->bus = attributeNumber(folder, "busnum", 10);
    details->deviceNumber = attributeNumber(folder, "devnum", 10);
    details->portPath = deviceName;
    details->speed = attributeText(folder, "speed");
    readLanes(device, details);
    details->usbVersion = trimmedAttribute(folder, "version");
    details->activeConfiguration = attributeNumber(folder, "bConfigurationValue", 10);
    details->reportedConfiguration = firstConfigurationValue(device);
    details->interfaces = activeInterfaces(device);
    details->usbfsNode = deviceNodeName(folder);
    details->runtimeStatus = attributeText(folder, "power/runtime_status");
    details->powerControl = attributeText(folder, "power/control");
    details->authorized = attributeNumber(folder, "authorized", 10);
    details->removable = attributeText(folder, "removable");
    details->sysfsPath = livePath(folder);
    return true;
}
