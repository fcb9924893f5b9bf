// USB devices added and removed, from the kernel's uevent netlink socket
// (which needs neither udev nor root, so it works on a bare system too).
#pragma once

#include <cstddef>
#include <sys/types.h>

#include "platform/HostedPlatform.h"

// A non-blocking socket that receives the kernel's uevents, with each
// sender's credentials; -1 when it cannot be opened (the terminal UI then
// simply does not watch).
int openUsbDeviceEvents();

// Reads every message waiting: changing when one of them says that a USB
// device or interface was added, removed, bound or unbound, settled when
// the last of those finished a device.
DeviceEvents readUsbDeviceEvents(int socket);

// One uevent message: "ACTION@DEVPATH" and NUL-separated KEY=VALUE pairs.
bool isUsbDeviceChange(const char* message, std::size_t size);

// Whether the message is the last the kernel sends for a device coming or
// going: the device bound to its driver, which makes its interfaces and
// binds theirs first, or the device removed, after its interfaces.
bool finishesUsbDeviceChange(const char* message, std::size_t size);

// What came with a message: only the kernel's own, whole, counts. Anyone
// may send to the socket; the kernel's messages carry the netlink port 0
// and credentials of uid 0 and pid 0.
struct UeventSender {
    bool truncated = false;        // MSG_TRUNC: bigger than the buffer
    bool hasCredentials = false;   // SCM_CREDENTIALS came with it
    pid_t pid = -1;
    uid_t uid = static_cast<uid_t>(-1);
    unsigned netlinkPort = 1;      // nl_pid of the sender's address
};
bool isKernelMessage(const UeventSender& sender);
