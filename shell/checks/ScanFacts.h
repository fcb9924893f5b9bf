// What the checks know of each node of the last scan: the place the scan
// recorded, the system's details (the kernel's, on Linux) and the device's
// descriptors as the hosted platform gave them. A fact the platform did not
// give stays empty, and a check that needs it is not made.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/NodePlace.h"

struct EndpointFacts {
    std::uint8_t address = 0;
    std::uint8_t attributes = 0;
    std::uint16_t maxPacketSize = 0;  // the whole field: bits 12..11 count high-speed transactions
    std::uint8_t interval = 0;
    // From the SuperSpeed companion, where there is one.
    std::optional<std::uint8_t> maxBurst;
    std::uint8_t companionAttributes = 0;
    std::optional<std::uint32_t> bytesPerInterval;  // the SuperSpeedPlus companion's where it follows
};

struct SettingFacts {
    std::uint8_t interfaceNumber = 0;
    std::uint8_t alternateSetting = 0;
    std::vector<EndpointFacts> endpoints;
};

struct ConfigurationFacts {
    std::uint8_t value = 0;
    std::uint8_t attributes = 0;
    std::uint8_t maxPower = 0;  // in units of 2 mA, 8 mA at SuperSpeed
    std::vector<SettingFacts> settings;
};

// What a walk of the configurations' bytes by bLength meets: each
// configuration's wTotalLength beside the bytes it spans, and where the walk
// could not go on.
struct ConfigurationSpan {
    std::uint8_t value = 0;
    std::uint16_t totalLength = 0;
    std::size_t spanned = 0;
};

struct DescriptorShape {
    std::vector<ConfigurationSpan> configurations;
    std::optional<std::size_t> walkStopsAt;  // offset of a descriptor that cannot be walked
    std::string walkStop;  // why: "bLength 0", "bLength 40 past the 12 bytes left"
};

// An interface of the active configuration as the kernel has it.
struct InterfaceUse {
    std::string name;  // "1-2:1.0"
    std::optional<std::uint32_t> number, alternateSetting, interfaceClass;
    std::string className;  // from the ID list, where it names the class
    std::optional<std::string> driver;
};

struct DeviceFacts {
    bool read = false;  // the platform gave the blocks
    std::vector<ConfigurationFacts> configurations;
    DescriptorShape shape;
    bool offersSuperSpeed = false;  // BOS: SuperSpeed USB capability with 5 Gb/s
    bool offersSuperSpeedPlus = false;  // BOS: SuperSpeedPlus USB capability
    bool bosRead = false;
    bool hasQualifier = false;
    std::optional<bool> selfPoweredNow;  // GET_STATUS
    std::optional<std::uint32_t> hubControllerMilliamps;  // the hub descriptor's bHubContrCurrent
    std::vector<std::uint32_t> hubPortStatus;  // wPortStatus | wPortChange << 16, from port 1
    std::vector<std::string> needsAccess;
};

struct NodeFacts {
    NodeFacts(std::int32_t number, const NodePlace& at) : node(number), place(at) {}
    std::int32_t node;
    const NodePlace& place;  // the node table's, which stays as it is until the next scan
    // The hub (or controller) whose port the node is or hangs on; for a
    // device or hub also the port node. -1 where there is none.
    std::int32_t hub = -1;
    std::int32_t portNode = -1;
    std::int32_t onPort = -1;  // for a port: what hangs on it
    // The system's details.
    std::optional<double> speedMbps;  // a controller's: its root hub's
    std::string portPath;  // "3-1.4"; "usb3" for a controller
    std::optional<std::uint32_t> bus;
    std::optional<std::uint32_t> activeConfiguration;
    bool hasInterfaces = false;
    std::vector<InterfaceUse> interfaces;
    std::optional<bool> authorized;
    std::optional<std::uint32_t> overCurrentCount;
    std::string controllerFunction;  // the controller's own sysfs folder: one for both buses of an xHCI
    DeviceFacts device;
};

struct ScanFacts {
    bool systemDetails = false;  // the platform gives details at all
    std::vector<NodeFacts> nodes;  // by node number
};

// Every node of the scan just made; run while the hosted platform still
// holds the scan's view of the system.
ScanFacts gatherScanFacts();

// Helpers the checks share.
const NodeFacts* factsOf(const ScanFacts& facts, std::int32_t node);
std::uint16_t bcdUsbOf(const NodePlace& place);
// The configuration in use: the active one, else (unconfigured) the first.
const ConfigurationFacts* configurationInUse(const NodeFacts& node);
// The hubs between the node and its controller, nearest first.
std::vector<const NodeFacts*> hubsAbove(const ScanFacts& facts, const NodeFacts& node);
// The controller node above a node (itself for a controller).
const NodeFacts* controllerOf(const ScanFacts& facts, const NodeFacts& node);
// The root port (number) the node's path starts from; 0 when unknown.
std::uint32_t rootPortOf(const ScanFacts& facts, const NodeFacts& node);
bool runsAtSuperSpeed(const NodeFacts& node);
