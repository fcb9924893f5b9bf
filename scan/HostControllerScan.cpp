#include "scan/HostControllerScan.h"

#include <string>

#include "descriptors/StringDescriptors.h"
#include "lookup/FailureLines.h"
#include "lookup/RegistryValue.h"
#include "model/NodeTable.h"
#include "scan/HubDescriptorLines.h"
#include "scan/HubPortScan.h"
#include "scan/ScanState.h"
#include "scan/WalkedHubs.h"
#include "usbhost/UsbHostAccess.h"

namespace {

// \\.\HCD0 to \\.\HCD9 are all tried, gaps and all, as they always were;
// past them the names go on only while each one opens, so that a machine
// with more controllers (docks, Thunderbolt) shows every one of them.
constexpr int alwaysTriedControllers = 10;

// The driver key and root hub name records share one layout: one record
// serves both requests in turn, the second sent over the first one's reply.
static_assert(sizeof(USB_HCD_DRIVERKEY_NAME) == sizeof(USB_ROOT_HUB_NAME));

std::string controllerDescription(const std::string& driverKeyName) {
    std::string description;
    std::uint32_t type = 0;
    readRegistryValue(hkeyLocalMachine, "SYSTEM\\CurrentControlSet\\Control\\Class\\" + driverKeyName, "DriverDesc",
                      description, type);
    return description;
}

// The root hub's descriptor into the controller's report, then its ports.
void scanRootHub(DeviceHandle rootHub, const std::string& rootHubPath) {
    USB_NODE_INFORMATION nodeInformation{};
    std::uint32_t lastError = 0;
    if (!sendHostRequest(rootHub, IOCTL_USB_GET_NODE_INFORMATION, nodeInformation, &lastError)) return;
    reportHubDescriptor(nodeInformation);
    scanHubPorts(rootHub, rootHubPath, nodeInformation.HubDescriptor.bNumberOfPorts, 0);
}

// Opens the name and scans the controller behind it; false when it is absent.
bool scanControllerNamed(const std::string& path) {
    std::uint32_t lastError = 0;
    const DeviceHandle controller = openHostDevice(path, &lastError);
    if (controller == invalidHandleValue) return false;
    // A handle that comes with an error counts as absent, but is still ours to close.
    if (lastError != 0) {
        closeHostDevice(controller);
        return false;
    }
    ++currentNode;
    recordNodePlace(NodePlace{NodeKind::controller, path, 0, {}});
    scanHostController(controller);
    closeHostDevice(controller);
    return true;
}

}  // namespace

void scanUsbTree() {
    createLanguageIdsIfAbsent();
    forgetWalkedHubs();
    currentNode = 0;
    nodeItem(0) = insertTreeItem(0, "Computer", 0, 0, 0);
    nodeReport(0) = "Vorlank\r\n\r\nPress ENTER to refresh";
    recordNodePlace(NodePlace{NodeKind::computer, {}, 0, {}});

    for (int n = 0;; ++n) {
        const bool present = scanControllerNamed("\\\\.\\HCD" + std::to_string(n));
        if (!present && n >= alwaysTriedControllers) break;
    }
}

void scanHostController(DeviceHandle controllerHandle) {
    USB_HCD_DRIVERKEY_NAME names{};
    std::uint32_t lastError = 0;
    if (!sendHostRequest(controllerHandle, IOCTL_GET_HCD_DRIVERKEY_NAME, names, &lastError)) {
        appendErrorLine(lastError);
        return;
    }
    const std::string driverKeyName = driverNameText(names.DriverKeyName, usbNameBytes);
    appendReportLine("System name", driverKeyName);

    const TreeItem controllerItem = insertTreeItem(nodeItem(0), controllerDescription(driverKeyName), 1, 0, currentNode);
    nodeItem(currentNode) = controllerItem;
    portParentItem = controllerItem;
    platform->treeExpand(nodeItem(0));

    if (!sendHostRequest(controllerHandle, IOCTL_USB_GET_ROOT_HUB_NAME, names, &lastError)) {
        appendErrorLine(lastError);
        return;
    }
    // The reply's name lies where the driver key name did.
    const std::string rootHubPath = "\\\\.\\" + driverNameText(names.DriverKeyName, usbNameBytes);
    appendReportLine("Root hub name", rootHubPath);
    nodePlace(currentNode).hubPath = rootHubPath;

    const DeviceHandle rootHub = openHostDevice(rootHubPath, &lastError);
    if (rootHub == invalidHandleValue) {
        appendFailureLines("Invalid handle value", lastError);
        return;
    }
    // Recorded so that an external hub's port naming it is not walked again.
    markRootHubWalked(rootHubPath);
    scanRootHub(rootHub, rootHubPath);
    leaveHub(rootHubPath);
    closeHostDevice(rootHub);
}
