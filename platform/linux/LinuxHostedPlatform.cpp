#include <unistd.h>

#include <cerrno>

#include "platform/linux/AnsiText.h"
#include "platform/linux/DeviceDescriptorBlocks.h"
#include "platform/linux/DeviceHandles.h"
#include "platform/linux/DeviceNames.h"
#include "platform/linux/KernelDetailFields.h"
#include "platform/linux/KernelDetails.h"
#include "platform/linux/LinuxPlatform.h"
#include "platform/linux/PrefetchWalk.h"
#include "platform/linux/ScanView.h"
#include "platform/linux/SysfsFiles.h"
#include "platform/linux/UsbDeviceEvents.h"
#include "platform/linux/UsbfsControl.h"
#include "platform/linux/UsbfsPrefetch.h"

namespace {

void linuxScanBegins() {
    beginScanView();
    usbfsRefusals = UsbfsRefusals{};
    prefetchScanRequests();
}

// The prefetch goes first: its nodes are closed before the view's reads are dropped.
void linuxScanEnds() {
    endPrefetch();
    endScanView();
}

// The USB device a node stands for: a controller's root hub, or what hangs
// on a port.
bool deviceNameAt(const NodePlace& place, std::string* name) {
    std::uint32_t bus = 0;
    if (place.kind == NodeKind::controller && busOfControllerPath(place.devicePath, &bus)) {
        *name = rootHubDeviceName(bus);
        return true;
    }
    if (!sitsOnPort(place.kind)) return false;
    *name = deviceNameOnPort(sysfsNameOfHubPath(place.devicePath), place.port);
    return true;
}

// A node is found in sysfs by the names the Linux table gave it: a
// controller's "\\.\HCDn" is the n-th bus, a hub's path holds its sysfs name.
bool linuxNodeDetails(const NodePlace& place, NodeDetails* details) {
    switch (place.kind) {
        case NodeKind::controller: {
            std::uint32_t bus = 0;
            ControllerDetails controller;
            if (!busOfControllerPath(place.devicePath, &bus) || !readControllerDetails(bus, &controller)) return false;
            *details = controllerFields(controller);
            return true;
        }
        case NodeKind::port: {
            PortDetails port;
            if (!readPortDetails(sysfsNameOfHubPath(place.devicePath), place.port, &port)) return false;
            *details = portFields(port);
            return true;
        }
        case NodeKind::device:
        case NodeKind::hub: {
            DeviceDetails device;
            std::string name;
            if (!deviceNameAt(place, &name) || !readDeviceDetails(name, &device)) return false;
            *details = deviceFields(device);
            return true;
        }
        case NodeKind::computer:
        case NodeKind::none: break;
    }
    return false;
}

bool linuxDescriptorBlocks(const NodePlace& place, DescriptorBlocks* blocks) {
    std::string name;
    *blocks = DescriptorBlocks{};
    return deviceNameAt(place, &name) && readDescriptorBlocks(name, blocks);
}

bool linuxDeviceStrings(const NodePlace& place, const std::vector<std::uint8_t>& indices,
                        std::map<std::uint8_t, std::string>* strings) {
    std::string name;
    return deviceNameAt(place, &name) && readDeviceStrings(name, indices, strings);
}

void closeDeviceEvents(int events) {
    if (events >= 0) close(events);
}

// The README section explains what root or a udev rule adds.
std::string linuxAccessNote() {
    if (sysfsRoot.copiedTree) return "Copied tree: only read, no control requests (README: The Linux port)";
    if (usbfsRefusals.count == 0) return std::string();
    if (usbfsRefusals.lastErrno == ENOENT)
        return "No device nodes in /dev/bus/usb: no control requests (README: The Linux port)";
    return "No write access to /dev/bus/usb: no control requests (README: The Linux port)";
}

// Debian's package puts it where the table looks first.
std::string linuxMissingIdListNote() { return "Debian's package usb.ids holds the list: apt install usb.ids"; }

}  // namespace

const HostedPlatformOps linuxHostedPlatform{
    .name = "linux",
    .scanBegins = linuxScanBegins,
    .scanEnds = linuxScanEnds,
    .nodeDetails = linuxNodeDetails,
    .descriptorBlocks = linuxDescriptorBlocks,
    .deviceStrings = linuxDeviceStrings,
    .reportText = utf8ToLocaleText,
    .openDeviceEvents = openUsbDeviceEvents,
    .readDeviceEvents = readUsbDeviceEvents,
    .closeDeviceEvents = closeDeviceEvents,
    .accessNote = linuxAccessNote,
    .missingIdListNote = linuxMissingIdListNote,
};
