// USB devices added and removed, from the kernel's uevent netlink socket
// (which needs neither udev nor root, so it works on a bare system too).
#pragma once

#include <cstddef>

// A non-blocking socket that receives the kernel's uevents; -1 when it
// cannot be opened (the terminal UI then simply does not watch).
int openUsbDeviceEvents();

// Reads every message waiting; true when one of them says that a USB
// device (not an interface) was added or removed.
bool readUsbDeviceEvents(int socket);

// One uevent message: "ACTION@DEVPATH" and NUL-separated KEY=VALUE pairs.
bool isUsbDeviceChange(const char* message, std::size_t size);
