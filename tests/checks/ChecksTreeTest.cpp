// The checks over hand-made Linux trees, one case a tree: each check's
// finding where the facts call for it, and the trees where the same facts
// call for none.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "CheckedTree.h"
#include "descriptors/decoding/DecodedDescriptors.h"
#include "shell/checks/Findings.h"

namespace {

using Interface = CheckedTree::Interface;

const std::string selfPowered = bytesOf({1, 0});
const std::string busPowered = bytesOf({0, 0});

// A mass-storage device: bcdUSB, power, and SuperSpeed companions at 5 Gb/s.
std::string diskBytes(std::uint16_t bcdUsb, std::uint8_t maxPower = 50, bool companions = false) {
    std::string endpoints = endpointBytes(0x81, 2, companions ? 1024 : 512, 0);
    if (companions) endpoints += superSpeedCompanionBytes(0, 0, 0);
    endpoints += endpointBytes(0x02, 2, companions ? 1024 : 512, 0);
    if (companions) endpoints += superSpeedCompanionBytes(0, 0, 0);
    return deviceBytes(bcdUsb, 0) + configurationBytes(0x80, maxPower, 1, interfaceBytes(0, 0, 2, 8) + endpoints);
}
const std::vector<Interface> storage = {{0, 0, 8, "usb-storage"}};

std::string hubBytes(std::uint8_t attributes, std::uint8_t maxPower, std::uint16_t bcdUsb = 0x0200) {
    return deviceBytes(bcdUsb, 9, 1) +
           configurationBytes(attributes, maxPower, 1, interfaceBytes(0, 0, 1, 9) + endpointBytes(0x81, 3, 1, 12));
}
const std::vector<Interface> hubInterface = {{0, 0, 9, "hub"}};

std::string hubOf(CheckedTree& tree, const std::string& parent, const std::string& name, std::uint8_t attributes,
                  std::uint8_t maxPower, const std::string& speed = "480") {
    return tree.addDevice(parent, name, speed, hubBytes(attributes, maxPower), hubInterface, {{"maxchild", "7"}});
}

// A camera streaming 3 x 1024 bytes a microframe in its alternate setting 1.
std::string cameraBytes() {
    return deviceBytes(0x0200, 0xEF) +
           configurationBytes(0x80, 250, 2,
                              interfaceBytes(0, 0, 0, 0x0E) + interfaceBytes(1, 0, 0, 0x0E) +
                                  interfaceBytes(1, 1, 1, 0x0E) + endpointBytes(0x81, 0x05, 0x1400, 1));
}
const std::vector<Interface> streaming = {{0, 0, 0x0E, "uvcvideo"}, {1, 1, 0x0E, "uvcvideo"}};

std::string plainDevice(std::uint8_t maxPower, std::uint16_t bcdUsb = 0x0200) {
    return deviceBytes(bcdUsb, 0) +
           configurationBytes(0x80, maxPower, 1, interfaceBytes(0, 0, 1, 3) + endpointBytes(0x81, 3, 8, 10));
}
const std::vector<Interface> hid = {{0, 0, 3, "usbhid"}};

struct TreeCase {
    const char* name;
    std::function<void(CheckedTree&)> build;
    std::vector<std::string> findings;  // "PATH CODE SEVERITY"
    std::string hint = {};  // a piece of the first finding's hint
};

const TreeCase treeCases[] = {
    /* Slower than it can run, with the likely cause. */
    {"a SuperSpeed disk at 480 Mb/s where the port has its SuperSpeed peer",
     [](CheckedTree& t) {
         t.addDevice(t.addXhci(4, 4).first, "1-1", "480", diskBytes(0x0210), storage);
         t.usbfs["1-1"].bos = superSpeedBos();
     },
     {"1-1 slower problem"},
     "cable"},
    {"the same disk below a USB 2 hub",
     [](CheckedTree& t) {
         t.addDevice(hubOf(t, t.addXhci(4, 4).first, "1-2", 0xE0, 0), "1-2.1", "480", diskBytes(0x0210), storage);
         t.usbfs["1-2.1"].bos = superSpeedBos();
     },
     {"1-2.1 slower problem"},
     "hub 1-2 on its path runs at 480 Mb/s"},
    {"the same disk on a controller without a SuperSpeed bus",
     [](CheckedTree& t) {
         t.addDevice(t.addBus(1, 2, "480"), "1-1", "480", diskBytes(0x0210), storage);
         t.usbfs["1-1"].bos = superSpeedBos();
     },
     {"1-1 slower problem"},
     "the controller of bus 1 has no SuperSpeed bus"},
    {"the same disk on a USB 2 port without a SuperSpeed port of its number",
     [](CheckedTree& t) {
         t.addDevice(t.addXhci(6, 4).first, "1-6", "480", diskBytes(0x0210), storage);
         t.usbfs["1-6"].bos = superSpeedBos();
     },
     {"1-6 slower problem"},
     "port 6 of bus 1 has no SuperSpeed port of that number on bus 2"},
    {"a SuperSpeedPlus device at 5 Gb/s on a 5 Gb/s bus",
     [](CheckedTree& t) {
         t.addDevice(t.addXhci(4, 4).second, "2-1", "5000", diskBytes(0x0320, 50, true), storage);
         t.usbfs["2-1"].bos = superSpeedBos(true);
     },
     {"2-1 slower problem"},
     "bus 2 runs at 5 Gb/s at most"},
    {"a high-speed tablet at 12 Mb/s on a full-speed bus",
     [](CheckedTree& t) {
         t.addDevice(t.addBus(3, 2, "12"), "3-1", "12", plainDevice(50), hid);
         t.usbfs["3-1"].deviceQualifier = qualifierBytes();
     },
     {"3-1 slower problem"},
     "bus 3 runs at 12 Mb/s at most"},
    {"a SuperSpeed disk at 5 Gb/s",
     [](CheckedTree& t) {
         t.addDevice(t.addXhci(4, 4).second, "2-1", "5000", diskBytes(0x0300, 50, true), storage);
         t.usbfs["2-1"].bos = superSpeedBos();
     },
     {}},
    {"a full-speed-only device at 12 Mb/s, whose qualifier request was refused",
     [](CheckedTree& t) { t.addDevice(t.addBus(3, 2, "12"), "3-1", "12", plainDevice(50), hid); },
     {}},
    {"the USB 2 half of a USB 3 hub beside its SuperSpeed half",
     [](CheckedTree& t) {
         const auto [usb1, usb2] = t.addXhci(4, 4);
         t.addDevice(usb1, "1-1", "480", hubBytes(0xE0, 0, 0x0210), hubInterface, {{"maxchild", "4"}});
         t.addDevice(usb2, "2-1", "5000", hubBytes(0xE0, 0, 0x0300), hubInterface, {{"maxchild", "4"}});
         t.usbfs["1-1"].bos = superSpeedBos();
         t.usbfs["2-1"].bos = superSpeedBos();
     },
     {}},

    /* No driver. */
    {"an interface without a driver beside one with its own",
     [](CheckedTree& t) {
         const std::string usb1 = t.addXhci(4, 4).first;
         t.addDevice(usb1, "1-1", "480", plainDevice(50), {{0, 0, 0xFF, ""}});
         t.addDevice(usb1, "1-2", "480", plainDevice(50), hid);
     },
     {"1-1 no-driver warning"},
     "modprobe"},
    {"a hub whose interface the hub driver does not drive",
     [](CheckedTree& t) {
         t.addDevice(t.addXhci(4, 4).first, "1-1", "480", hubBytes(0xE0, 0), {{0, 0, 9, ""}}, {{"maxchild", "4"}});
     },
     {"1-1 hub-driver problem"}},

    /* Power. */
    {"500 mA asked of a bus-powered hub's port",
     [](CheckedTree& t) {
         t.addDevice(hubOf(t, t.addXhci(4, 4).first, "1-1", 0xA0, 50), "1-1.1", "480", plainDevice(250), hid);
         t.usbfs["1-1"].deviceStatus = busPowered;
     },
     {"1-1.1 power problem"},
     "hub with its own power supply"},
    {"510 mA asked of a USB 2 root port",
     [](CheckedTree& t) { t.addDevice(t.addXhci(4, 4).first, "1-1", "480", plainDevice(255), hid); },
     {"1-1 power problem"}},
    {"five 100 mA devices below a bus-powered hub that takes 100 mA itself",
     [](CheckedTree& t) {
         const std::string hub = hubOf(t, t.addXhci(4, 4).first, "1-1", 0xA0, 50);
         for (int port = 1; port <= 5; ++port)
             t.addDevice(hub, "1-1." + std::to_string(port), "12", plainDevice(50), hid);
         t.usbfs["1-1"].deviceStatus = busPowered;
         t.usbfs["1-1"].hubDescriptor = hubDescriptorBytes(7, 100);
     },
     {"1-1 hub-power problem"},
     "give the hub its own power supply"},
    {"a self-powered hub feeding four 500 mA devices",
     [](CheckedTree& t) {
         const std::string hub = hubOf(t, t.addXhci(4, 4).first, "1-1", 0xE0, 0);
         for (int port = 1; port <= 4; ++port)
             t.addDevice(hub, "1-1." + std::to_string(port), "480", plainDevice(250), hid);
         t.usbfs["1-1"].deviceStatus = selfPowered;
     },
     {}},
    {"896 mA asked of a SuperSpeed root port (units of 8 mA)",
     [](CheckedTree& t) {
         t.addDevice(t.addXhci(4, 4).second, "2-1", "5000", diskBytes(0x0300, 112, true), storage);
         t.usbfs["2-1"].bos = superSpeedBos();
     },
     {}},

    /* Ports. */
    {"over-currents the kernel counted",
     [](CheckedTree& t) {
         const std::string usb1 = t.addXhci(4, 4).first;
         t.tree.writeFile(usb1 + "/1-0:1.0/usb1-port1/over_current_count", "0\n");
         t.tree.writeFile(usb1 + "/1-0:1.0/usb1-port2/over_current_count", "2\n");
     },
     {"1-2 over-current warning"}},
    {"an over-current the root hub reports now",
     [](CheckedTree& t) {
         t.addXhci(4, 4);
         t.usbfs["usb1"].hubPortStatus = {0x0100, 0x0108, 0x0100, 0x0100};
     },
     {"1-2 over-current-now problem"}},

    /* Periodic bandwidth. */
    {"two high-speed cameras streaming on one bus",
     [](CheckedTree& t) {
         const std::string usb1 = t.addXhci(4, 4).first;
         t.addDevice(usb1, "1-1", "480", cameraBytes(), streaming);
         t.addDevice(usb1, "1-2", "480", cameraBytes(), streaming);
     },
     {"usb1 bandwidth problem"},
     "another controller"},
    {"one camera streaming",
     [](CheckedTree& t) { t.addDevice(t.addXhci(4, 4).first, "1-1", "480", cameraBytes(), streaming); },
     {}},
    {"full-speed audio through a high-speed hub's translator",
     [](CheckedTree& t) {
         const std::string hub = hubOf(t, t.addXhci(4, 4).first, "1-3", 0xE0, 0);
         const std::string audio =
             deviceBytes(0x0110, 0) +
             configurationBytes(0x80, 50, 2,
                                interfaceBytes(0, 0, 0, 1) + interfaceBytes(1, 0, 0, 1) + interfaceBytes(1, 1, 1, 1) +
                                    endpointBytes(0x01, 0x09, 1023, 1));
         t.addDevice(hub, "1-3.1", "12", audio, {{0, 0, 1, "snd-usb-audio"}, {1, 1, 1, "snd-usb-audio"}});
     },
     {"1-3 bandwidth warning"}},

    /* Descriptor faults and places. */
    {"a configuration whose wTotalLength says more than its bytes",
     [](CheckedTree& t) {
         std::string bytes = plainDevice(50);
         bytes[18 + 2] = 40;
         t.addDevice(t.addXhci(4, 4).first, "1-1", "480", bytes, hid);
     },
     {"1-1 total-length warning"}},
    {"a descriptor of bLength 0 in a configuration",
     [](CheckedTree& t) {
         const std::string bytes =
             deviceBytes(0x0200, 0) +
             configurationBytes(0x80, 50, 1, interfaceBytes(0, 0, 0, 0xFF) + bytesOf({0, 0x24, 1}));
         t.addDevice(t.addXhci(4, 4).first, "1-1", "480", bytes, {{0, 0, 0xFF, "vendor"}});
     },
     {"1-1 walk-ended warning"}},
    {"a device the kernel has not authorized",
     [](CheckedTree& t) {
         t.addDevice(t.addXhci(4, 4).first, "1-1", "480", plainDevice(50), {},
                     {{"authorized", "0"}, {"bConfigurationValue", ""}});
     },
     {"1-1 unauthorized warning"}},
    {"six hubs in a chain",
     [](CheckedTree& t) {
         std::string folder = t.addXhci(4, 4).first, name = "1-1";
         for (int hub = 1; hub <= 6; ++hub, name += ".1") folder = hubOf(t, folder, name, 0xE0, 0);
     },
     {"1-1.1.1.1.1.1 too-deep problem"}},
    {"strings the platform could not ask for (error 5) are no fault",
     [](CheckedTree& t) {
         std::string bytes = plainDevice(50);
         bytes[14] = 1;  // iManufacturer and iProduct, which sysfs does not hold
         bytes[15] = 2;
         t.addDevice(t.addXhci(4, 4).first, "1-1", "480", bytes, hid);
     },
     {}},
};

std::string hintOf(const std::string& finding) {
    for (const Finding& found : checksOfScan().findings) {
        const std::string where = portPathOfNode(found.node) + " " + found.code + " ";
        if (finding.rfind(where, 0) == 0) return found.hint;
    }
    return {};
}

TEST(ChecksOverTrees, EachCheckFindsWhatItsFactsCallFor) {
    for (const TreeCase& treeCase : treeCases) {
        SCOPED_TRACE(treeCase.name);
        CheckedTree tree;
        treeCase.build(tree);
        const std::vector<std::string> found = tree.findings();
        EXPECT_EQ(found, treeCase.findings);
        if (!treeCase.hint.empty() && !found.empty()) {
            EXPECT_NE(hintOf(found.front()).find(treeCase.hint), std::string::npos) << hintOf(found.front());
        }
    }
}

// As an ordinary user, a device that may run faster says so only in the
// blocks root gets: the check is named as not made, with what it needed.
TEST(ChecksOverTrees, WithoutWriteAccessTheSpeedCheckIsSkipped) {
    CheckedTree tree;
    tree.asRoot = false;
    const std::string usb1 = tree.addBus(1, 2, "12");
    tree.addDevice(usb1, "1-1", "12", plainDevice(50, 0x0210), hid);
    tree.addDevice(usb1, "1-2", "12", plainDevice(50, 0x0110), hid);  // no BOS, no qualifier to ask for
    EXPECT_EQ(tree.findings(), std::vector<std::string>{});
    const std::vector<SkippedCheck>& skipped = checksOfScan().skipped;
    ASSERT_EQ(skipped.size(), 1u);
    EXPECT_EQ(portPathOfNode(skipped[0].node), "1-1");
    EXPECT_EQ(skipped[0].code, "slower");
    EXPECT_EQ(skipped[0].reason, "BOS and Device Qualifier need write access to usbfs (/dev/bus/usb)");
}

// Every bus shows its periodic load, an empty one too; the translator of
// a high-speed hub shows its own beside its bus's.
TEST(ChecksOverTrees, EveryBusHasItsPeriodicLoad) {
    CheckedTree tree;
    const std::string usb1 = tree.addXhci(4, 4).first;
    tree.addDevice(hubOf(tree, usb1, "1-1", 0xE0, 0), "1-1.1", "12", plainDevice(50), hid);
    tree.findings();
    std::vector<std::string> loads;
    for (const PeriodicLoad& load : checksOfScan().loads)
        loads.push_back(load.name + ": " + std::to_string(load.endpoints) + " " + joinedNames(load.devices));
    std::sort(loads.begin(), loads.end());
    EXPECT_EQ(loads,
              (std::vector<std::string>{"bus 1: 1 1-1", "bus 2: 0 ", "the transaction translator of 1-1: 1 1-1.1"}));
}

}  // namespace
