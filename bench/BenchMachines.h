// Simulated machines for the benchmarks, generated in memory.
#pragma once

#include <string>

// One controller whose root hub holds `hubCount` external hubs of
// `devicesPerHub` mice each; every mouse answers its strings and a
// configuration set of configuration, interface, HID and endpoint
// descriptors. The ID list is one vendor line, so the linear ID look-up
// (benchmarked on its own) costs next to nothing here.
std::string benchMachineJson(int hubCount, int devicesPerHub);

// The nodes one scan of that machine creates: the root, the controller, a
// port and a hub node per hub, and a port and a device node per mouse.
int benchMachineNodeCount(int hubCount, int devicesPerHub);

// A machine with no USB devices whose Usb-id.txt is the given text.
std::string idListMachineJson(const std::string& usbIdText);
