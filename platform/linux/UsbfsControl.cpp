#include "platform/linux/UsbfsControl.h"

#include <fcntl.h>
#include <linux/usbdevice_fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "platform/linux/SysfsFiles.h"

namespace {

// A device that does not answer must not hang the scan.
constexpr unsigned controlTimeoutMilliseconds = 1000;

UsbfsOutcome refused(int errnoValue) {
    ++usbfsRefusals.count;
    usbfsRefusals.lastErrno = errnoValue;
    return UsbfsOutcome::notPermitted;
}

}  // namespace

UsbfsRefusals usbfsRefusals;

UsbfsOutcome usbfsControlIn(std::uint32_t bus, std::uint32_t device, const UsbControlIn& request,
                            std::uint8_t* data, int* received, int* errnoValue) {
    if (sysfsRoot.copiedTree || bus > 999 || device > 999) return UsbfsOutcome::notPermitted;
    char node[32];
    std::snprintf(node, sizeof node, "/dev/bus/usb/%03u/%03u", static_cast<unsigned>(bus), static_cast<unsigned>(device));
    const int file = open(node, O_RDWR | O_CLOEXEC);
    if (file < 0) return refused(errno);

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
        result = ioctl(file, USBDEVFS_CONTROL, &transfer);
    } while (result < 0 && errno == EINTR);
    const int failure = errno;
    close(file);
    if (result < 0) {
        // EPERM/EACCES here means the node refused ioctls after all: sysfs answers.
        if (failure == EPERM || failure == EACCES) return refused(failure);
        *errnoValue = failure;
        return UsbfsOutcome::failed;
    }
    *received = result;
    return UsbfsOutcome::answered;
}
