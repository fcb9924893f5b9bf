#include "CheckedTree.h"

#include <cstdio>
#include <filesystem>

#include "platform/common/MemoryTree.h"
#include "platform/linux/LinuxPlatform.h"
#include "shell/ScanCommands.h"
#include "shell/checks/Findings.h"
#include "shell/details/NodeDetails.h"
#include "support/SimulatedRun.h"

namespace {

const CheckedTree* checkedTree = nullptr;

std::string fieldShown(const NodeDetails& details, const std::string& key) {
    for (const DetailField& field : details)
        if (field.key == key) return field.shown;
    return {};
}

// The Linux table's blocks, with what root's requests would have added.
bool blocksWithUsbfs(const NodePlace& place, DescriptorBlocks* blocks) {
    if (!linuxHostedPlatform.descriptorBlocks(place, blocks)) return false;
    NodeDetails details;
    linuxHostedPlatform.nodeDetails(place, &details);
    const std::string path =
        place.kind == NodeKind::controller ? "usb" + fieldShown(details, "bus") : fieldShown(details, "port_path");
    if (checkedTree->asRoot) blocks->needsAccess.clear();
    const auto found = checkedTree->usbfs.find(path);
    if (found == checkedTree->usbfs.end()) return true;
    const UsbfsAnswers& answers = found->second;
    blocks->bos = answers.bos;
    blocks->deviceQualifier = answers.deviceQualifier;
    blocks->deviceStatus = answers.deviceStatus;
    blocks->hubDescriptor = answers.hubDescriptor;
    blocks->hubPortStatus = answers.hubPortStatus;
    return true;
}

HostedPlatformOps tableWithUsbfs() {
    HostedPlatformOps table = linuxHostedPlatform;
    table.descriptorBlocks = blocksWithUsbfs;
    return table;
}

std::string hexByte(std::uint32_t value) {
    char text[8];
    std::snprintf(text, sizeof text, "%02x\n", value);
    return text;
}

const char* const severityNames[] = {"problem", "warning", "note"};

}  // namespace

std::pair<std::string, std::string> CheckedTree::addXhci(std::uint32_t usb2Ports, std::uint32_t superSpeedPorts,
                                                         const std::string& superSpeed) {
    const std::string usb1 = tree.addRootHub(1, usb2Ports, "480");
    // The second bus below the same PCI function, as one xHCI controller has it.
    const std::string usb2 = tree.addRootHub(2, superSpeedPorts, superSpeed);
    const std::string controller = "sys/devices/pci0000:00/0000:00:01.0";
    std::filesystem::rename(tree.root + "/" + usb2, tree.root + "/" + controller + "/usb2");
    std::filesystem::remove(tree.root + "/sys/bus/usb/devices/usb2");
    tree.makeLink("sys/bus/usb/devices/usb2", "../../../devices/pci0000:00/0000:00:01.0/usb2");
    return {usb1, controller + "/usb2"};
}

std::string CheckedTree::addBus(std::uint32_t bus, std::uint32_t ports, const std::string& speed) {
    return tree.addRootHub(bus, ports, speed);
}

std::string CheckedTree::addDevice(const std::string& hubFolder, const std::string& name, const std::string& speed,
                                   const std::string& descriptors, const std::vector<Interface>& interfaces,
                                   const std::map<std::string, std::string>& more) {
    std::map<std::string, std::string> attributes = {{"busnum", name.substr(0, name.find('-'))},
                                                     {"devnum", std::to_string(nextDeviceNumber++)},
                                                     {"speed", speed},
                                                     {"bConfigurationValue", "1"},
                                                     {"maxchild", "0"},
                                                     {"authorized", "1"}};
    for (const auto& [key, value] : more) attributes[key] = value;
    const std::string folder = tree.addDevice(hubFolder, name, descriptors, attributes);
    for (const Interface& interface : interfaces) {
        const std::string inside =
            tree.addInterface(folder, name + ":1." + std::to_string(interface.number), interface.alternateSetting);
        tree.writeFile(inside + "/bInterfaceNumber", hexByte(interface.number));
        tree.writeFile(inside + "/bInterfaceClass", hexByte(interface.interfaceClass));
        if (!interface.driver.empty()) tree.makeLink(inside + "/driver", "/sys/bus/usb/drivers/" + interface.driver);
    }
    return folder;
}

std::vector<std::string> CheckedTree::findings() {
    static HostedPlatformOps table = tableWithUsbfs();
    const std::filesystem::path previous = std::filesystem::current_path();
    HandMadeTree emptyFolder;  // no Usb-id.txt
    std::filesystem::current_path(emptyFolder.root);
    resetRunState();
    useLinuxTable(tree.root);
    useHostedPlatform(&table);
    checkedTree = this;
    runFirstScan([] {
        forgetDetailsOfNodes();  // an earlier tree's
        checkNodesOfScan();
    });
    std::filesystem::current_path(previous);
    std::vector<std::string> found;
    for (const Finding& finding : checksOfScan().findings)
        found.push_back(portPathOfNode(finding.node) + " " + finding.code + " " +
                        severityNames[static_cast<int>(finding.severity)]);
    return found;
}

std::string deviceBytes(std::uint16_t bcdUsb, std::uint8_t deviceClass, std::uint8_t protocol) {
    return bytesOf(
        {18, 1, bcdUsb & 0xFF, bcdUsb >> 8, deviceClass, 0, protocol, 64, 0x34, 0x12, 0x78, 0x56, 0, 1, 0, 0, 0, 1});
}

std::string configurationBytes(std::uint8_t attributes, std::uint8_t maxPower, std::uint8_t interfaces,
                               const std::string& body) {
    const std::size_t total = 9 + body.size();
    return bytesOf({9, 2, static_cast<int>(total & 0xFF), static_cast<int>(total >> 8), interfaces, 1, 0, attributes,
                    maxPower}) +
           body;
}

std::string interfaceBytes(std::uint8_t number, std::uint8_t alternate, std::uint8_t endpoints,
                           std::uint8_t interfaceClass) {
    return bytesOf({9, 4, number, alternate, endpoints, interfaceClass, 0, 0, 0});
}

std::string endpointBytes(std::uint8_t address, std::uint8_t attributes, std::uint16_t maxPacket,
                          std::uint8_t interval) {
    return bytesOf({7, 5, address, attributes, maxPacket & 0xFF, maxPacket >> 8, interval});
}

std::string superSpeedCompanionBytes(std::uint8_t maxBurst, std::uint8_t attributes, std::uint16_t bytesPerInterval) {
    return bytesOf({6, 0x30, maxBurst, attributes, bytesPerInterval & 0xFF, bytesPerInterval >> 8});
}

// USB 3.2 9.6.2: SuperSpeed USB (wSpeedsSupported full, high and 5 Gb/s)
// and SuperSpeedPlus USB with one sublink speed pair at 10 Gb/s.
std::string superSpeedBos(bool plus) {
    std::string capabilities = bytesOf({10, 0x10, 0x03, 0, 0x0E, 0, 1, 10, 0xFF, 0x07});
    if (plus)
        capabilities += bytesOf(
            {20, 0x10, 0x0A, 0, 0x01, 0, 0, 0, 0x00, 0x11, 0, 0, 0x30, 0x40, 0x0A, 0x00, 0xB0, 0x40, 0x0A, 0x00});
    const std::size_t total = 5 + capabilities.size();
    return bytesOf({5, 0x0F, static_cast<int>(total), 0, plus ? 2 : 1}) + capabilities;
}

std::string qualifierBytes() { return bytesOf({10, 6, 0x00, 0x02, 0, 0, 0, 64, 1, 0}); }

std::string hubDescriptorBytes(std::uint8_t ports, std::uint8_t controllerMilliamps) {
    return bytesOf({9, 0x29, ports, 0, 0, 50, controllerMilliamps, 0, 0xFF});
}
