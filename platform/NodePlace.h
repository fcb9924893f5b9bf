// What each node of a scan is, and where the scan found it: recorded by the
// scan as it creates the node, beside the node's tree item and report.
//
// The front ends and the hosted platform's extras read a node's kind and
// place from here, so that none of them works it out again from the depth
// in the tree, from its children or from its report's text.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

enum class NodeKind : std::uint8_t { none, computer, controller, port, device, hub };

struct NodePlace {
    NodeKind kind = NodeKind::none;
    // The device path the scan opened to reach the node: a controller's
    // "\\.\HCDn"; for a port, a device or a hub, the path of the hub whose
    // port it is (a root hub's or an external hub's).
    std::string devicePath;
    // The port's number on that hub, from 1; 0 for the computer and controllers.
    std::uint32_t port = 0;
    // The hub the node opens for its own ports: a controller's root hub, a
    // hub's own path; empty for the others (and where the scan never got it).
    std::string hubPath;
    // A device's or hub's device descriptor, as its port's connection
    // information gave it: what the device is (its IDs, class, USB version).
    bool hasDeviceDescriptor = false;
    std::array<std::uint8_t, 18> deviceDescriptor{};
    // A port's connection status (USB_CONNECTION_STATUS), where the hub
    // driver answered; the hubs above a port (0 on a root hub).
    bool hasConnectionStatus = false;
    std::uint32_t connectionStatus = 0;
    std::int32_t hubDepth = 0;
    // String descriptor requests (index 1 and up) of a device or hub that
    // failed, and the error of the last one.
    std::uint32_t failedStringRequests = 0;
    std::uint32_t lastStringError = 0;
};

// idVendor and idProduct of the device descriptor (little-endian, at 8 and 10).
inline std::uint16_t descriptorWord(const NodePlace& place, std::size_t at) {
    return static_cast<std::uint16_t>(place.deviceDescriptor[at] | place.deviceDescriptor[at + 1] << 8);
}
inline std::uint16_t vendorIdOf(const NodePlace& place) { return descriptorWord(place, 8); }
inline std::uint16_t productIdOf(const NodePlace& place) { return descriptorWord(place, 10); }

// Ports are one kind of place, and what hangs on a port another: a device
// or a hub keeps the place of its port whichever of the two it is.
inline bool sitsOnPort(NodeKind kind) { return kind == NodeKind::device || kind == NodeKind::hub; }

// The text a place is known by across scans: the same port, or the same
// thing on a port, gives the same key whatever its node number.
inline std::string placeKey(const NodePlace& place) {
    const char* what = place.kind == NodeKind::port ? "port" : sitsOnPort(place.kind) ? "on" : "node";
    return std::string(what) + ":" + place.devicePath + "#" + std::to_string(place.port);
}
