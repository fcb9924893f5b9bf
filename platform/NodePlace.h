// What each node of a scan is, and where the scan found it: recorded by the
// scan as it creates the node, beside the node's tree item and report.
//
// The front ends and the hosted platform's extras read a node's kind and
// place from here, so that none of them works it out again from the depth
// in the tree, from its children or from its report's text.
#pragma once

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
    // idVendor and idProduct of the device descriptor in the port's
    // connection information: a port with a device, and the device or hub
    // on it (which keep their port's place).
    bool hasDeviceIds = false;
    std::uint16_t vendorId = 0;
    std::uint16_t productId = 0;
};

// Ports are one kind of place, and what hangs on a port another: a device
// or a hub keeps the place of its port whichever of the two it is.
inline bool sitsOnPort(NodeKind kind) { return kind == NodeKind::device || kind == NodeKind::hub; }

// The text a place is known by across scans: the same port, or the same
// thing on a port, gives the same key whatever its node number.
inline std::string placeKey(const NodePlace& place) {
    const char* what = place.kind == NodeKind::port ? "port" : sitsOnPort(place.kind) ? "on" : "node";
    return std::string(what) + ":" + place.devicePath + "#" + std::to_string(place.port);
}
