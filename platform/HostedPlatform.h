// What a hosted platform adds beside the Windows operations: the scan's
// begin and end, the system's own details of each node, the raw descriptor
// blocks of each device, device events for hot-plug and a note on what the
// user may not reach.
//
// The table is optional: the Win32 table has none, the simulated table one
// only for a machine file that holds what a hosted system answered (a
// capture's "hosted" section), and every front end works without it. It is
// chosen at start-up with the platform table, and the scan never calls it:
// the front ends do, around a scan and for the nodes they show. The
// recording table's wrapper keeps its answers for a capture.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "platform/DescriptorBlocks.h"
#include "platform/NodePlace.h"

// One named value, ready for both forms: JSON and the text of the panes.
struct DetailField {
    std::string key;    // JSON name: "speed_mbps"
    std::string label;  // text label: "Speed"
    std::string json;   // the value as JSON: 480, "usbhid", null, ["/dev/sdb"]
    std::string shown;  // the value as text (UTF-8): "480 Mb/s"
    std::vector<std::vector<DetailField>> records;  // a list of records (interfaces); json and shown unused
};

using NodeDetails = std::vector<DetailField>;

// What the device events read at once said of USB devices: nothing; a
// device or interface came, went, or got or lost its driver (changing); the
// same, the last of them finishing a device (settled): the device bound once
// its interfaces were made, or removed after them.
enum class DeviceEvents : std::uint8_t { none, changing, settled };

struct HostedPlatformOps {
    const char* name;

    // Around every scan, before its first request and after the front end
    // is done reading what the scan saw: what the system answers in between
    // is one consistent view of it, each fact read once.
    void (*scanBegins)();
    void (*scanEnds)();

    // The system's details of the node the scan found at place (its kind
    // excluded, which the caller adds as the first field itself). False,
    // leaving *details empty, when the system does not know the place.
    // Null where the system gives no details at all.
    bool (*nodeDetails)(const NodePlace& place, NodeDetails* details);

    // The raw descriptor blocks of the device or hub at place (for a
    // controller, its root hub's), for the decoded view: what the system
    // holds for everyone, and what control requests add where they may be
    // sent; the blocks that need more rights are named in needsAccess. The
    // strings are those the system keeps. False, leaving *blocks empty, when
    // the system does not know the place. Optional (null).
    bool (*descriptorBlocks)(const NodePlace& place, DescriptorBlocks* blocks);

    // The device's strings of these indices (those its descriptors name) in
    // its first language, as UTF-8 texts; an index the device does not
    // answer is left out. Which fields name strings only the decoder knows,
    // so the front end asks for them after descriptorBlocks. False when no
    // request may be sent (no right to, a copied tree). Optional (null).
    bool (*deviceStrings)(const NodePlace& place, const std::vector<std::uint8_t>& indices,
                          std::map<std::uint8_t, std::string>* strings);

    // A UTF-8 text (the details) in the character set of the reports.
    std::string (*reportText)(const std::string& utf8);

    // A descriptor that becomes readable when devices may have come or
    // gone, for the front end's poll loop; -1 when there is none.
    int (*openDeviceEvents)();
    // Reads what is waiting: whether a USB device came or went.
    DeviceEvents (*readDeviceEvents)(int events);
    void (*closeDeviceEvents)(int events);

    // After a scan: one line (ASCII) saying why it shows less than it could
    // (no right to send control requests, a copied tree); empty otherwise.
    std::string (*accessNote)();

    // Before a scan: a line (ASCII) that the box saying the USB ID list is
    // missing adds, where the system has the list to install; empty for none.
    std::string (*missingIdListNote)();
};

// Null where the platform adds nothing.
extern const HostedPlatformOps* hostedPlatform;
void useHostedPlatform(const HostedPlatformOps* ops);
