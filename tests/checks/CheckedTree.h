// Hand-made Linux trees for the checks: sysfs as the kernel lays it out,
// and beside it the blocks only usbfs gives (BOS, device qualifier, device
// status, hub descriptor and port status), as root would get them.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "linux/LinuxTableSupport.h"

// What root's control requests to one device answer; keyed by port path
// ("1-2"), or "usbN" for a root hub.
struct UsbfsAnswers {
    std::optional<std::string> bos, deviceQualifier, deviceStatus, hubDescriptor;
    std::vector<std::uint32_t> hubPortStatus;
};

struct CheckedTree {
    HandMadeTree tree;
    // As root every block is asked for (those without an answer were refused);
    // otherwise the blocks are named as needing access, as for a user.
    bool asRoot = true;
    std::map<std::string, UsbfsAnswers> usbfs;
    int nextDeviceNumber = 2;

    // Both buses of one xHCI controller (PCI 0000:00:01.0): usb1 at 480 Mb/s
    // and usb2 at 5000 Mb/s; returns their folders.
    std::pair<std::string, std::string> addXhci(std::uint32_t usb2Ports, std::uint32_t superSpeedPorts,
                                                const std::string& superSpeed = "5000");
    // A controller with one bus of its own.
    std::string addBus(std::uint32_t bus, std::uint32_t ports, const std::string& speed);

    // A device (a hub when its device descriptor says class 9) below the hub
    // folder, configured with configuration 1, each interface of it bound
    // to its driver (none when empty); returns its folder.
    struct Interface {
        std::uint8_t number;
        std::uint8_t alternateSetting;
        std::uint8_t interfaceClass;
        std::string driver;
    };
    std::string addDevice(const std::string& hubFolder, const std::string& name, const std::string& speed,
                          const std::string& descriptors, const std::vector<Interface>& interfaces,
                          const std::map<std::string, std::string>& more = {});

    // Scans the tree as vorlank-dump --root does, checks it, and gives every
    // finding as "PATH CODE SEVERITY", in node order.
    std::vector<std::string> findings();
};

// Descriptor bytes with the fields the checks read.
std::string deviceBytes(std::uint16_t bcdUsb, std::uint8_t deviceClass, std::uint8_t protocol = 0);
// attributes 0x80 bus-powered, 0xC0 self-powered; maxPower in 2 mA (8 mA at SuperSpeed) units.
std::string configurationBytes(std::uint8_t attributes, std::uint8_t maxPower, std::uint8_t interfaces,
                               const std::string& body);
std::string interfaceBytes(std::uint8_t number, std::uint8_t alternate, std::uint8_t endpoints,
                           std::uint8_t interfaceClass);
std::string endpointBytes(std::uint8_t address, std::uint8_t attributes, std::uint16_t maxPacket,
                          std::uint8_t interval);
std::string superSpeedCompanionBytes(std::uint8_t maxBurst, std::uint8_t attributes, std::uint16_t bytesPerInterval);
// A BOS with the SuperSpeed USB capability (5 Gb/s), and with the
// SuperSpeedPlus one too.
std::string superSpeedBos(bool plus = false);
std::string qualifierBytes();
std::string hubDescriptorBytes(std::uint8_t ports, std::uint8_t controllerMilliamps);
