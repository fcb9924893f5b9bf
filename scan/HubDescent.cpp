#include "scan/HubDescent.h"

#include <algorithm>
#include <string>

#include "descriptors/ConfigurationDescriptorReport.h"
#include "descriptors/DeviceDescriptorReport.h"
#include "lookup/FailureLines.h"
#include "lookup/RegistryValue.h"
#include "model/NodeTable.h"
#include "model/ValueText.h"
#include "scan/HubDescriptorLines.h"
#include "scan/HubPortScan.h"
#include "scan/ScanState.h"
#include "scan/WalkedHubs.h"
#include "usbhost/UsbHostAccess.h"

namespace {

// The hub path buffer holds 254 characters and its NUL.
constexpr std::size_t hubPathMaxChars = 254;

// Field number (from 1) of a text split at every "#"; empty when absent.
std::string hashField(const std::string& name, int number) {
    std::size_t start = 0;
    for (int field = 1; field < number; ++field) {
        start = name.find('#', start);
        if (start == std::string::npos) return std::string();
        ++start;
    }
    return name.substr(start, name.find('#', start) - start);
}

// A name USB#VID_vvvv&PID_pppp#instance#{GUID} has its enumeration key at
// ...\USB\VID_vvvv&PID_pppp\instance, always read from ControlSet001.
std::string readHubDescription(const std::string& hubName) {
    const std::string keyPath =
        "SYSTEM\\ControlSet001\\Enum\\USB\\" + hashField(hubName, 2) + "\\" + hashField(hubName, 3);
    std::string deviceDesc;
    std::uint32_t type = 0;
    readRegistryValue(hkeyLocalMachine, keyPath, "DeviceDesc", deviceDesc, type);
    // "@resource reference;plain text" shows the plain text.
    const std::size_t separator = deviceDesc.find(';');
    return separator == std::string::npos ? deviceDesc : deviceDesc.substr(separator + 1);
}

void createHubNode(const std::string& hubDescription, const std::string& hubPath,
                   const USB_NODE_CONNECTION_INFORMATION& connection) {
    portItem = nodeItem(currentNode);
    NodePlace place = nodePlace(currentNode);  // the port's: the hub sits on it
    place.kind = NodeKind::hub;
    place.hubPath = hubPath;
    recordDeviceDescriptor(place, connection.DeviceDescriptor);
    ++currentNode;
    recordNodePlace(place);
    nodeItem(currentNode) = insertTreeItem(portItem, "HUB - " + hubDescription, 1, 0, currentNode);
    platform->treeExpand(portItem);
}

// The hub's own report and ports, through its open handle; the hub device's
// descriptors are read through the parent hub's port.
void reportAndScanHub(DeviceHandle externalHub, const std::string& hubPath, DeviceHandle hubHandle,
                      std::uint32_t connectionIndex, const USB_NODE_CONNECTION_INFORMATION& connection,
                      std::int32_t hubDepth) {
    USB_NODE_INFORMATION nodeInformation{};
    std::uint32_t lastError = 0;
    if (!sendHostRequest(externalHub, IOCTL_USB_GET_NODE_INFORMATION, nodeInformation, &lastError)) {
        appendFailureLines("Error H, node information not returned.", lastError);
        return;
    }
    reportHubDescriptor(nodeInformation);
    appendReportLine("", "");
    reportConfigurationDescriptor(hubHandle, connectionIndex);
    reportDeviceDescriptor(hubHandle, connectionIndex, connection.DeviceDescriptor);
    scanHubPorts(externalHub, hubPath, nodeInformation.HubDescriptor.bNumberOfPorts, hubDepth + 1);
}

// A hub met twice in one scan gets no node: its port's report says why.
bool mayWalkHub(const std::string& hubPath) {
    const HubWalk walk = enterHub(hubPath);
    if (walk == HubWalk::onPath)
        appendReportLine("Hub not walked: " + hubPath + " is a hub on the path to this port (a loop).", "");
    else if (walk == HubWalk::walkedBefore)
        appendReportLine("Hub not walked: " + hubPath + " was walked already in this scan.", "");
    return walk == HubWalk::fresh;
}

}  // namespace

void descendIntoHub(DeviceHandle hubHandle, std::uint32_t connectionIndex,
                    const USB_NODE_CONNECTION_INFORMATION& connection, std::int32_t hubDepth) {
    USB_NODE_CONNECTION_NAME connectionName{};
    connectionName.ConnectionIndex = connectionIndex;
    std::uint32_t lastError = 0;
    if (!sendHostRequest(hubHandle, IOCTL_USB_GET_NODE_CONNECTION_NAME, connectionName, &lastError)) {
        appendFailureLines("Error G, node connection name not returned.", lastError);
        return;
    }
    const std::size_t nameBytes = std::min<std::size_t>(connectionName.ActualLength, usbNameBytes);
    const std::string hubName = driverNameText(connectionName.NodeName, nameBytes);
    const std::string hubPath = ("\\\\.\\" + hubName).substr(0, hubPathMaxChars);
    if (!mayWalkHub(hubPath)) return;
    const std::string hubDescription = readHubDescription(hubName);

    createHubNode(hubDescription, hubPath, connection);
    const TreeItem savedPortParentItem = portParentItem;
    portParentItem = nodeItem(currentNode);

    appendReportLine("HUB name", hubPath);
    appendReportLine("HUB desc", hubDescription);
    // An external hub's open is not tested: a failed one makes the next request fail.
    std::uint32_t openError = 0;
    const DeviceHandle externalHub = openHostDevice(hubPath, &openError);
    appendReportLine("HUB handle", hexText(static_cast<std::uint32_t>(externalHub), 8));
    reportAndScanHub(externalHub, hubPath, hubHandle, connectionIndex, connection, hubDepth);
    closeHostDevice(externalHub);
    leaveHub(hubPath);

    portParentItem = savedPortParentItem;
}
