// No driver: the interfaces of the active configuration that no driver
// took, as the kernel lists them; a hub's own interface without the hub
// driver leaves every port below it unserved.
#include <cstdio>

#include "shell/checks/Checks.h"

namespace {

constexpr std::uint32_t hubClass = 9;

bool isAscii(const std::string& text) {
    for (const char c : text)
        if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) > 0x7E) return false;
    return true;
}

// "interface 1-4.3:2.0 (class 02, Communications)"
std::string interfaceText(const InterfaceUse& interface) {
    std::string text = "interface " + interface.name;
    if (!interface.interfaceClass) return text;
    char code[8];
    std::snprintf(code, sizeof code, "%02x", *interface.interfaceClass & 0xFFu);
    text += std::string(" (class ") + code;
    if (!interface.className.empty() && isAscii(interface.className)) text += ", " + interface.className;
    return text + ")";
}

void checkHubInterface(const NodeFacts& node, const InterfaceUse& interface, ScanChecks& checks) {
    const std::string bound = interface.driver ? "the driver " + *interface.driver + " took it" : "no driver is bound";
    addFinding(
        checks, node, Severity::problem, "hub-driver",
        "the hub driver does not drive its " + interfaceText(interface) + ", so its ports are not served (" + bound +
            ")",
        "the kernel log (dmesg) says why the hub driver let it go: a hub nested too deep, or a fault of the hub");
}

void checkNodeDrivers(const NodeFacts& node, ScanChecks& checks) {
    std::vector<std::string> unbound;
    for (const InterfaceUse& interface : node.interfaces) {
        const bool hubInterface = node.place.kind == NodeKind::hub && interface.interfaceClass == hubClass;
        if (hubInterface && interface.driver != "hub")
            checkHubInterface(node, interface, checks);
        else if (!interface.driver)
            unbound.push_back(interfaceText(interface));
    }
    if (unbound.empty()) return;
    addFinding(checks, node, Severity::warning, "no-driver", "no driver is bound to " + joinedNames(unbound),
               "load the kernel module for it (modprobe), unless a program uses it through usbfs (libusb)");
}

}  // namespace

void checkDrivers(const ScanFacts& facts, ScanChecks& checks) {
    for (const NodeFacts& node : facts.nodes)
        if (sitsOnPort(node.place.kind) && node.hasInterfaces) checkNodeDrivers(node, checks);
}
