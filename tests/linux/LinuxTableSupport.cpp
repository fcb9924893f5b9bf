#include "LinuxTableSupport.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>

#include "lookup/RegistryValue.h"
#include "platform/linux/LinuxPlatform.h"
#include "platform/linux/UsbIdFile.h"

namespace fs = std::filesystem;

std::string captureRoot() { return std::string(VORLANK_SOURCE_DIR) + "/tests/linux/data/a_small"; }

void useLinuxTable(const std::string& rootDir) {
    std::string message;
    ASSERT_TRUE(prepareLinuxPlatform(rootDir, &message)) << message;
    usePlatform(&linuxPlatform);
    useHostedPlatform(&linuxHostedPlatform);
    // Whatever this machine has installed: a test that wants a system list gives its own.
    useSystemUsbIdLists({});
}

HandMadeTree::HandMadeTree() {
    std::string pattern = (fs::temp_directory_path() / "vorlank-tree-XXXXXX").string();
    root = mkdtemp(pattern.data());
    fs::create_directories(root + "/sys/bus/usb/devices");
}

HandMadeTree::~HandMadeTree() {
    std::error_code error;
    fs::remove_all(root, error);
}

void HandMadeTree::writeFile(const std::string& relativePath, const std::string& bytes) const {
    const fs::path path = fs::path(root) / relativePath;
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

void HandMadeTree::makeLink(const std::string& relativePath, const std::string& target) const {
    const fs::path path = fs::path(root) / relativePath;
    fs::create_directories(path.parent_path());
    fs::create_symlink(target, path);
}

std::string HandMadeTree::addRootHub(std::uint32_t bus, std::uint32_t ports, const std::string& speed) const {
    const std::string controller = "sys/devices/pci0000:00/0000:00:0" + std::to_string(bus % 10) + ".0";
    writeFile(controller + "/vendor", "0x1b36\n");
    writeFile(controller + "/device", "0x000d\n");
    const std::string name = "usb" + std::to_string(bus);
    const std::string descriptors =
        deviceDescriptor(0x09, 0x1d6b, speed == "5000" ? 3 : 2, 3, 2, 1, 1) +
        configurationDescriptor(1, 0, 1, interfaceDescriptor(0, 0, 1, 0x09, 0) + endpointDescriptor(0x81, 3, 4, 12));
    std::map<std::string, std::string> attributes = {
        {"maxchild", std::to_string(ports)}, {"speed", speed}, {"busnum", std::to_string(bus)},
        {"devnum", "1"}, {"bConfigurationValue", "1"}, {"product", "xHCI Host Controller"},
        {"manufacturer", "Linux 6.1.0 xhci-hcd"}, {"serial", "0000:00:01.0"}, {"configuration", ""},
    };
    const std::string folder = controller + "/" + name;
    writeFile(folder + "/descriptors", descriptors);
    for (const auto& [attribute, value] : attributes) writeFile(folder + "/" + attribute, value + "\n");
    addInterface(folder, std::to_string(bus) + "-0:1.0", 0);
    makeLink("sys/bus/usb/devices/" + name, "../../../" + folder.substr(4));
    return folder;
}

std::string HandMadeTree::addDevice(const std::string& parentFolder, const std::string& name,
                                    const std::string& descriptors,
                                    const std::map<std::string, std::string>& attributes) const {
    const std::string folder = parentFolder + "/" + name;
    writeFile(folder + "/descriptors", descriptors);
    for (const auto& [attribute, value] : attributes) writeFile(folder + "/" + attribute, value + "\n");
    makeLink("sys/bus/usb/devices/" + name, "../../../" + folder.substr(4));
    return folder;
}

std::string HandMadeTree::addInterface(const std::string& deviceFolder, const std::string& interfaceName,
                                       std::uint32_t alternateSetting) const {
    const std::string folder = deviceFolder + "/" + interfaceName;
    writeFile(folder + "/bAlternateSetting", " " + std::to_string(alternateSetting) + "\n");
    return folder;
}

std::string bytesOf(std::initializer_list<int> values) {
    std::string bytes;
    for (const int value : values) bytes += static_cast<char>(value);
    return bytes;
}

std::string deviceDescriptor(std::uint8_t deviceClass, std::uint16_t vendor, std::uint16_t product,
                             std::uint8_t iManufacturer, std::uint8_t iProduct, std::uint8_t iSerialNumber,
                             std::uint8_t configurations) {
    return bytesOf({18, 1, 0x00, 0x02, deviceClass, 0, 0, 64, vendor & 0xFF, vendor >> 8, product & 0xFF,
                    product >> 8, 0x00, 0x01, iManufacturer, iProduct, iSerialNumber, configurations});
}

std::string configurationDescriptor(std::uint8_t value, std::uint8_t iConfiguration, std::uint8_t interfaces,
                                    const std::string& body) {
    const std::size_t total = 9 + body.size();
    return bytesOf({9, 2, static_cast<int>(total & 0xFF), static_cast<int>(total >> 8), interfaces, value,
                    iConfiguration, 0xA0, 50}) +
           body;
}

std::string interfaceDescriptor(std::uint8_t number, std::uint8_t alternate, std::uint8_t endpoints,
                                std::uint8_t interfaceClass, std::uint8_t iInterface) {
    return bytesOf({9, 4, number, alternate, endpoints, interfaceClass, 0, 0, iInterface});
}

std::string endpointDescriptor(std::uint8_t address, std::uint8_t attributes, std::uint16_t maxPacket,
                               std::uint8_t interval) {
    return bytesOf({7, 5, address, attributes, maxPacket & 0xFF, maxPacket >> 8, interval});
}

Opened openPath(const std::string& path) {
    std::uint32_t error = 0xDEADBEEF;
    const DeviceHandle handle = platform->openDevice(path.c_str(), &error);
    return {handle, error};
}

template <typename Record>
static std::uint32_t send(DeviceHandle device, std::uint32_t code, Record* record) {
    std::uint32_t error = 0xDEADBEEF;
    const bool ok = platform->ioControl(device, code, record, sizeof(Record), &error);
    EXPECT_EQ(ok, error == 0);
    return error;
}

std::uint32_t connectionInformation(DeviceHandle hub, std::uint32_t port, USB_NODE_CONNECTION_INFORMATION* record) {
    *record = {};
    record->ConnectionIndex = port;
    return send(hub, IOCTL_USB_GET_NODE_CONNECTION_INFORMATION, record);
}

std::uint32_t nodeInformation(DeviceHandle hub, USB_NODE_INFORMATION* record) {
    *record = {};
    return send(hub, IOCTL_USB_GET_NODE_INFORMATION, record);
}

std::uint32_t descriptorRequest(DeviceHandle hub, std::uint32_t port, std::uint16_t wValue, std::uint16_t wIndex,
                                USB_DESCRIPTOR_REQUEST* record) {
    *record = {};
    record->ConnectionIndex = port;
    record->SetupPacket = {0x80, 6, wValue, wIndex, 255};
    return send(hub, IOCTL_USB_GET_DESCRIPTOR_FROM_NODE_CONNECTION, record);
}

std::string nameText(const std::uint8_t* area) {
    std::string text;
    for (int i = 0; i + 1 < usbNameBytes && (area[i] | area[i + 1]) != 0; i += 2) text += static_cast<char>(area[i]);
    return text;
}

std::string connectionName(DeviceHandle hub, std::uint32_t port, std::uint32_t* error) {
    USB_NODE_CONNECTION_NAME record{};
    record.ConnectionIndex = port;
    *error = send(hub, IOCTL_USB_GET_NODE_CONNECTION_NAME, &record);
    return nameText(record.NodeName);
}

std::string rootHubName(DeviceHandle controller, std::uint32_t* error) {
    USB_ROOT_HUB_NAME record{};
    *error = send(controller, IOCTL_USB_GET_ROOT_HUB_NAME, &record);
    return nameText(record.RootHubName);
}

std::string driverKeyName(DeviceHandle controller, std::uint32_t* error) {
    USB_HCD_DRIVERKEY_NAME record{};
    *error = send(controller, IOCTL_GET_HCD_DRIVERKEY_NAME, &record);
    return nameText(record.DriverKeyName);
}

Opened openRootHub(int controller) {
    const Opened hcd = openPath("\\\\.\\HCD" + std::to_string(controller));
    if (hcd.error != 0) return hcd;
    std::uint32_t error = 0;
    const std::string name = rootHubName(hcd.handle, &error);
    platform->closeDevice(hcd.handle);
    if (error != 0) return {invalidHandleValue, error};
    return openPath("\\\\.\\" + name);
}

std::string stringText(const USB_DESCRIPTOR_REQUEST& record) {
    std::string text;
    for (int i = 2; i + 1 < record.Data[0] && i + 1 < usbDescriptorDataBytes; i += 2)
        text += static_cast<char>(record.Data[i]);
    return text;
}

std::string registryText(const std::string& path, const std::string& valueName, std::int32_t* status) {
    std::string text;
    std::uint32_t type = 0;
    *status = readRegistryValue(hkeyLocalMachine, path, valueName, text, type);
    return text;
}
