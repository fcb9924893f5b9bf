// The three usbfs calls the table makes, in one table of their own so that a
// test can stand in for the devices (a wedged one among them).
#pragma once

#include <cstdint>
#include "platform/common/OwnedFile.h"
#include "platform/linux/ControlRequestPlan.h"

// A device that does not answer must not hang the scan.
inline constexpr unsigned controlTimeoutMilliseconds = 1000;

struct UsbfsCalls {
    // Opens /dev/bus/usb/BBB/DDD for writing (usbfs takes requests only so):
    // the node, or -1 with the errno in *openError.
    int (*openNode)(std::uint32_t bus, std::uint32_t device, int* openError);
    // One control transfer from the device, with controlTimeoutMilliseconds
    // as its limit: the bytes received into data (request.wLength of room),
    // or -1 with the errno in *errnoValue (ETIMEDOUT for no answer).
    int (*controlIn)(int node, const UsbControlIn& request, std::uint8_t* data, int* errnoValue);
    void (*closeNode)(int node);
};

extern const UsbfsCalls systemUsbfsCalls;
// The calls in use: the system's, unless a test put its own.
extern const UsbfsCalls* usbfsCalls;

// A node that is closed through the calls in use when its owner goes.
inline void closeUsbfsNode(int node) { usbfsCalls->closeNode(node); }
using OwnedUsbfsNode = OwnedDescriptor<closeUsbfsNode>;
