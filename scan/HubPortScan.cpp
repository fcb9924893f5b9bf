#include "scan/HubPortScan.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <string>

#include "descriptors/ConfigurationDescriptorReport.h"
#include "descriptors/DeviceDescriptorReport.h"
#include "descriptors/FieldLines.h"
#include "descriptors/StringDescriptors.h"
#include "lookup/FailureLines.h"
#include "model/NodeTable.h"
#include "model/ValueText.h"
#include "scan/HubDescent.h"
#include "scan/ScanState.h"
#include "usbhost/UsbHostAccess.h"

namespace {

constexpr std::uint32_t deviceConnected = 1;

// Indexed by USB_CONNECTION_STATUS.
std::string connectionStatusText(std::uint32_t connectionStatus) {
    static const char* const connectionStatusTexts[] = {
        "No device connected",
        "Device connected",
        "Device failed enumeration",
        "DeviceGeneral failure",
        "Device caused overcurrent",
        "Device have not enough power",
        "Device not enough bandwidth",
        "Device hub nested too deeply",
        "Device in legacy hub",
    };
    return connectionStatus < std::size(connectionStatusTexts) ? connectionStatusTexts[connectionStatus] : "";
}

using Connection = USB_NODE_CONNECTION_INFORMATION;

constexpr std::array connectionStatusLine{
    describedLine("Connection status   ", offsetof(Connection, ConnectionStatus), 4, connectionStatusText),
};

constexpr std::array connectionLines{
    hexLine("Connection index", offsetof(Connection, ConnectionIndex), 4, 0),
    hexLine("Device descriptor", offsetof(Connection, DeviceDescriptor) + 1, 1, 0),
    hexLine("Current config", offsetof(Connection, CurrentConfigurationValue), 1, 0),
    hexLine("Low speed", offsetof(Connection, LowSpeed), 1, 0),
    hexLine("Device is hub", offsetof(Connection, DeviceIsHub), 1, 0),
    hexLine("Device address", offsetof(Connection, DeviceAddress), 2, 0),
    hexLine("Connection status", offsetof(Connection, ConnectionStatus), 4, 0),
    hexLine("Open pipes count", offsetof(Connection, NumberOfOpenPipes), 4, 0),
};

// Offsets inside one USB_PIPE_INFO; only the low 16 bits of ScheduleOffset show.
constexpr std::array pipeLines{
    hexLine("Lenght", 0, 1, 2),
    hexLine("Type", 1, 1, 2),
    hexLine("End addr.", 2, 1, 2),
    hexLine("Attribute", 3, 1, 2),
    hexLine("Size", 4, 2, 4),
    hexLine("Interval", 6, 1, 2),
    hexLine("Schedule", offsetof(USB_PIPE_INFO, ScheduleOffset), 4, 4),
};

// The record holds 32 pipe entries; a driver that counts more open pipes
// gets those 32 reported, never a read past the record.
void reportPipes(const Connection& connection) {
    const std::uint32_t openPipes = connection.NumberOfOpenPipes;  // a copy: the field is unaligned
    const std::uint32_t pipeCount = std::min<std::uint32_t>(openPipes, usbMaxPipes);
    for (std::uint32_t n = 1; n <= pipeCount; ++n) {
        const USB_PIPE_INFO& pipe = connection.PipeList[n - 1];
        writeFieldLines(pipeLines, recordFields(pipe), "Pipe" + spacedDecimalText(n) + " : ");
    }
}

void createPortNode(const std::string& hubPath, std::uint32_t port) {
    ++currentNode;
    recordNodePlace(NodePlace{NodeKind::port, hubPath, port, {}});
    nodeItem(currentNode) = insertTreeItem(portParentItem, "Port" + spacedDecimalText(port), 1, 0, currentNode);
    platform->treeExpand(portParentItem);
}

// What hangs on the port copies its place, these IDs with it.
void recordDeviceIds(const USB_DEVICE_DESCRIPTOR& descriptor) {
    NodePlace& place = nodePlace(currentNode);
    place.hasDeviceIds = true;
    place.vendorId = descriptor.idVendor;
    place.productId = descriptor.idProduct;
}

// A connected device that is not a hub: its own node below the port.
void reportDevice(DeviceHandle hubHandle, std::uint32_t port, const Connection& connection) {
    portItem = nodeItem(currentNode);
    NodePlace place = nodePlace(currentNode);  // the port's: the device sits on it
    place.kind = NodeKind::device;
    ++currentNode;
    recordNodePlace(place);
    nodeItem(currentNode) = insertTreeItem(portItem, "Device", 1, 0, currentNode);
    platform->treeExpand(portItem);
    reportDeviceDescriptor(hubHandle, port, connection.DeviceDescriptor);
    reportConfigurationDescriptor(hubHandle, port);
}

}  // namespace

void scanHubPorts(DeviceHandle hubHandle, const std::string& hubPath, std::uint8_t portCount, std::int32_t hubDepth) {
    // One record for every port: only ConnectionIndex is set before each
    // request, the rest keeps what the previous port's answer left.
    Connection connection{};
    for (std::uint32_t port = 1; port <= portCount; ++port) {
        clearLanguageIds();
        connection.ConnectionIndex = port;
        std::uint32_t lastError = 0;
        const bool answered =
            sendHostRequest(hubHandle, IOCTL_USB_GET_NODE_CONNECTION_INFORMATION, connection, &lastError);
        createPortNode(hubPath, port);
        if (!answered) {
            appendFailureLines("Error F, node connection information not returned.", lastError);
            continue;
        }
        const FieldSource source = recordFields(connection);
        writeFieldLines(connectionStatusLine, source);
        if (connection.ConnectionStatus != deviceConnected) continue;
        recordDeviceIds(connection.DeviceDescriptor);
        writeFieldLines(connectionLines, source);
        reportPipes(connection);
        appendReportLine("Hub depth", "0x" + hexText(static_cast<std::uint32_t>(hubDepth), 2));

        if (connection.DeviceIsHub == 0) {
            reportDevice(hubHandle, port, connection);
        } else {
            descendIntoHub(hubHandle, port, connection, hubDepth);
        }
    }
}
