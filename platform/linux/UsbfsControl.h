// Control requests through usbfs (/dev/bus/usb/BBB/DDD), live machine only.
//
// usbfs takes ioctls only on a node opened for writing, which Debian grants
// root alone (or a udev rule). Where the node cannot be opened so, or in a
// copied tree, the request is not sent and the caller answers from sysfs.
// In a scan view a node is opened once, on its first request, and stays
// open until the view ends; a failed open (EACCES for an ordinary user) is
// remembered there too, so it is tried once per device and scan.
#pragma once

#include <cstdint>

#include "platform/linux/ControlRequestPlan.h"

enum class UsbfsOutcome {
    notPermitted,  // not sent: no write access, or a copied tree
    failed,        // sent, and the device or kernel refused: *errnoValue
    answered,      // *received bytes are in data
};

// Requests the live machine did not let through (the node could not be
// opened for writing, or refused the ioctl), so that a front end can say
// once why reports hold less than root would see. Reset by the front end.
struct UsbfsRefusals {
    std::uint32_t count = 0;
    int lastErrno = 0;  // of the last refused open or ioctl
};
extern UsbfsRefusals usbfsRefusals;

// Sends the request with a one-second timeout; data holds wLength bytes.
UsbfsOutcome usbfsControlIn(std::uint32_t bus, std::uint32_t device, const UsbControlIn& request,
                            std::uint8_t* data, int* received, int* errnoValue);
