/*
 * Answers registry open, query and close calls with texts made from sysfs and the PCI ID lists.
 * linuxRegistryOpenKey has keyValue work out the whole answer and stores it in openKeys, so a
 * later query only copies from there and reads no file. A handle is the entry's index plus
 * firstKeyHandle, valid until the key is closed or closeAllRegistryKeys empties the table.
 */
#include "platform/linux/RegistryStandIn.h"

#include <algorithm>
#include <cctype>
#include <vector>

#include "platform/linux/AnsiText.h"
#include "platform/linux/DeviceNames.h"
#include "platform/linux/ErrorTexts.h"
#include "platform/linux/PciIdList.h"
#include "platform/linux/SysfsFiles.h"
#include "platform/linux/UsbTopology.h"

namespace {


struct OpenKey {
    // A closed entry stays in the vector with this false, so the handles of the other keys keep
    // their index.
    bool inUse = false;
    std::string valueName;  // the one value the key holds
    std::string valueText;  // its text, read when the key was opened
};

// Pointers from openKeyOf last only until the next open, which may grow the vector and move its
// entries.
std::vector<OpenKey> openKeys;

// Keys are numbered from here, well away from the predefined roots.
constexpr RegistryKey firstKeyHandle = 0x1000;

bool startsWithNoCase(const std::string& text, const std::string& head) {
    if (text.size() < head.size()) return false;
    for (std::size_t i = 0; i < head.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(text[i])) != std::tolower(static_cast<unsigned char>(head[i])))
            return false;
    return true;
}

bool equalNoCase(const std::string& a, const std::string& b) { return a.size() == b.size() && startsWithNoCase(a, b); }

// An unreadable attribute gives 0xFFFFFFFF, which no 16-bit ID can equal, so the range test in
// controllerPciIds turns it down.
std::uint32_t hexAttribute(const std::string& folder, const char* attribute) {
    std::uint32_t value = 0;
    return readAttributeNumber(folder, attribute, 16, &value) == 0 ? value : 0xFFFFFFFFu;
}

// The controller is the root hub's parent folder; a PCI controller names
// itself there by vendor and device. False when it has no such IDs.
bool controllerPciIds(const UsbDevice& rootHub, PciIds* ids) {
    const std::string controller = rootHub.folder.substr(0, rootHub.folder.rfind('/'));
    const std::uint32_t vendor = hexAttribute(controller, "vendor");
    const std::uint32_t device = hexAttribute(controller, "device");
    *ids = PciIds{static_cast<std::uint16_t>(vendor), static_cast<std::uint16_t>(device)};
    return vendor <= 0xFFFF && device <= 0xFFFF;
}

// Every controller is named in a scan: their names are looked up together,
// each list passed once for all of them (a list only for the names the
// lists before it lack).
void findControllerNames() {
    // A pair may be in here more than once, as when two root hubs share a controller; findPciNames
    // merges them in its sets.
    std::vector<PciIds> unnamed;
    for (const std::uint32_t bus : usbBusNumbers()) {
        UsbDevice rootHub;
        PciIds ids{};
        if (findUsbDevice(rootHubDeviceName(bus), &rootHub) == 0 && controllerPciIds(rootHub, &ids))
            unnamed.push_back(ids);
    }
    for (const char* list : systemPciIdLists) {
        if (unnamed.empty()) return;
        const std::string path = rootedFileInTree(list);
        findPciNames(path, unnamed);
        // Only pairs whose device name is still missing go on to the next list; a vendor name
        // alone does not count as found.
        std::erase_if(unnamed, [&](const PciIds& ids) { return !pciDeviceName(path, ids.vendor, ids.device).empty(); });
    }
}

std::string controllerDescription(std::uint32_t bus) {
    UsbDevice rootHub;
    if (findUsbDevice(rootHubDeviceName(bus), &rootHub) != 0) return {};
    PciIds ids{};
    if (controllerPciIds(rootHub, &ids)) {
        // Costs little when called again for the next bus: findPciNames skips pairs it has already
        // looked up, even those without a name, while the list file is unchanged.
        findControllerNames();
        for (const char* list : systemPciIdLists) {
            const std::string name = pciDeviceName(rootedFileInTree(list), ids.vendor, ids.device);
            if (!name.empty()) return name;
        }
    }
    std::string product;
    readAttributeText(rootHub.folder, "product", &product);
    return product;
}

// The one value of a key path, or false for a key that does not exist.
bool keyValue(const std::string& path, OpenKey* key) {
    const std::string classKey = std::string("SYSTEM\\CurrentControlSet\\Control\\Class\\") + usbControllerClassGuid + "\\";
    const std::string enumKey = "SYSTEM\\ControlSet001\\Enum\\USB\\";
    std::uint32_t bus = 0;
    // An instance that names no bus falls through to the Enum test, which fails for a Class path,
    // so the key is missing.
    if (startsWithNoCase(path, classKey) && busOfDriverKeyInstance(path.substr(classKey.size()), &bus)) {
        UsbDevice rootHub;
        if (findUsbDevice(rootHubDeviceName(bus), &rootHub) != 0) return false;
        key->valueName = "DriverDesc";
        key->valueText = utf8ToLocaleText(controllerDescription(bus));
        return true;
    }
    if (!startsWithNoCase(path, enumKey)) return false;
    const std::string rest = path.substr(enumKey.size());
    const std::size_t slash = rest.find('\\');
    if (slash == std::string::npos) return false;
    UsbDevice hub;
    std::string descriptors;
    // The name alone is not enough: the device must be a hub and its descriptors must give the IDs
    // in the path. Another hub now at the same place therefore does not answer for the earlier
    // one.
    if (findUsbDevice(rest.substr(slash + 1), &hub) != 0 || hubDeviceName(hub).empty() ||
        readDeviceDescriptors(hub, &descriptors) != 0 ||
        !equalNoCase(rest.substr(0, slash), vendorProductText(deviceIdsOf(descriptors))))
        return false;
    std::string product;
    // A hub without a product text has no key at all, whereas a controller's key exists even when
    // its description is empty.
    if (readAttributeText(hub.folder, "product", &product) != 0) return false;
    key->valueName = "DeviceDesc";
    key->valueText = utf8ToLocaleText(product);
    return true;
}

OpenKey* openKeyOf(RegistryKey key) {
    // The lower bound comes first, so the subtraction cannot go below zero. With three entries,
    // 0x1002 is the last handle accepted.
    if (key < firstKeyHandle || key - firstKeyHandle >= openKeys.size()) return nullptr;
    OpenKey& entry = openKeys[key - firstKeyHandle];
    return entry.inUse ? &entry : nullptr;
}

}  // namespace

std::int32_t linuxRegistryOpenKey(RegistryKey root, const char* subKeyPath, RegistryKey* key) {
    // Filled apart from the table, so a failed open changes neither openKeys nor *key.
    OpenKey entry;
    if (root != hkeyLocalMachine || subKeyPath == nullptr || !keyValue(subKeyPath, &entry))
        return registryStatus(ERROR_FILE_NOT_FOUND);
    entry.inUse = true;
    // Takes the lowest free entry. After 0x1000 is closed the next open returns 0x1000 again, so a
    // handle must not be used past its close.
    std::size_t slot = 0;
    while (slot < openKeys.size() && openKeys[slot].inUse) ++slot;
    if (slot == openKeys.size()) openKeys.emplace_back();
    openKeys[slot] = entry;
    *key = firstKeyHandle + slot;
    return registryStatus(ERROR_SUCCESS);
}

std::int32_t linuxRegistryQueryValue(RegistryKey key, const char* valueName, std::uint32_t* type,
                                     std::uint8_t* data, std::uint32_t* size) {
    const OpenKey* entry = openKeyOf(key);
    if (entry == nullptr) return registryStatus(ERROR_INVALID_HANDLE);
    if (valueName == nullptr || !equalNoCase(valueName, entry->valueName)) return registryStatus(ERROR_FILE_NOT_FOUND);
    const std::uint32_t needed = static_cast<std::uint32_t>(entry->valueText.size() + 1);  // regSz keeps its NUL
    if (type != nullptr) *type = regSz;
    // Without a buffer this is a question for the size: "Hub" gives 4, its NUL included.
    if (data == nullptr) {
        if (size != nullptr) *size = needed;
        return registryStatus(ERROR_SUCCESS);
    }
    if (size == nullptr) return registryStatus(ERROR_INVALID_PARAMETER);
    // The caller's room is saved before *size is overwritten with the size needed. When the room
    // is too small, data stays untouched and the caller can ask again with that size.
    const std::uint32_t room = *size;
    *size = needed;
    if (room < needed) return registryStatus(ERROR_MORE_DATA);
    std::copy(entry->valueText.begin(), entry->valueText.end(), data);
    data[needed - 1] = 0;
    return registryStatus(ERROR_SUCCESS);
}

void linuxRegistryCloseKey(RegistryKey key) {
    // Resetting the entry frees it for the next open; an unknown or already closed handle is
    // ignored.
    if (OpenKey* entry = openKeyOf(key)) *entry = OpenKey{};
}

void closeAllRegistryKeys() { openKeys.clear(); }
