#include "platform/linux/UsbfsCalls.h"

#include <fcntl.h>
#include <linux/usbdevice_fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

namespace {

int openSystemNode(std::uint32_t bus, std::uint32_t device, int* openError) {
    char node[32];
    std::snprintf(node, sizeof node, "/dev/bus/usb/%03u/%03u", static_cast<unsigned>(bus),
                  static_cast<unsigned>(device));
    const int file = open(node, O_RDWR | O_CLOEXEC);
    *openError = file < 0 ? errno : 0;
    return file;
}

int systemControlIn(int node, const UsbControlIn& request, std::uint8_t* data, int* errnoValue) {
    usbdevfs_ctrltransfer transfer{};
    transfer.bRequestType = request.bmRequestType | 0x80;  // only ever reads
    transfer.bRequest = request.bRequest;
    transfer.wValue = request.wValue;
    transfer.wIndex = request.wIndex;
    transfer.wLength = request.wLength;
    transfer.timeout = controlTimeoutMilliseconds;
    transfer.data = data;
    int result = 0;
    do {
        result = ioctl(node, USBDEVFS_CONTROL, &transfer);
    } while (result < 0 && errno == EINTR);
    *errnoValue = result < 0 ? errno : 0;
    return result;
}

void closeSystemNode(int node) { close(node); }

}  // namespace

const UsbfsCalls systemUsbfsCalls{openSystemNode, systemControlIn, closeSystemNode};
const UsbfsCalls* usbfsCalls = &systemUsbfsCalls;
