#include "platform/linux/UsbfsControl.h"

#include <fcntl.h>
#include <linux/usbdevice_fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "platform/common/OwnedFile.h"
#include "platform/linux/ScanView.h"
#include "platform/linux/SysfsFiles.h"

namespace {

// A device that does not answer must not hang the scan.
constexpr unsigned controlTimeoutMilliseconds = 1000;

UsbfsOutcome refused(int errnoValue) {
    ++usbfsRefusals.count;
    usbfsRefusals.lastErrno = errnoValue;
    return UsbfsOutcome::notPermitted;
}

int openNode(std::uint32_t bus, std::uint32_t device, int* openError) {
    char node[32];
    std::snprintf(node, sizeof node, "/dev/bus/usb/%03u/%03u", static_cast<unsigned>(bus), static_cast<unsigned>(device));
    const int file = open(node, O_RDWR | O_CLOEXEC);
    *openError = file < 0 ? errno : 0;
    return file;
}

// The node for this request: the view's, opened on its first use and kept
// (a refusal too, so an ordinary user tries each device once per scan), or
// outside a view one opened for this request alone, which *own keeps until
// the request is done. -1 with *openError when it cannot be opened.
int nodeForRequest(std::uint32_t bus, std::uint32_t device, OwnedFile* own, int* openError) {
    UsbfsNode* kept = viewedUsbfsNode(bus, device);
    if (kept == nullptr) {
        *own = OwnedFile(openNode(bus, device, openError));
        return own->fd;
    }
    if (!kept->tried) {
        kept->tried = true;
        kept->file = OwnedFile(openNode(bus, device, &kept->openError));
    }
    *openError = kept->openError;
    return kept->file.fd;
}

}  // namespace

UsbfsRefusals usbfsRefusals;

UsbfsOutcome usbfsControlIn(std::uint32_t bus, std::uint32_t device, const UsbControlIn& request,
                            std::uint8_t* data, int* received, int* errnoValue) {
    if (sysfsRoot.copiedTree || bus > 999 || device > 999) return UsbfsOutcome::notPermitted;
    OwnedFile own;
    int openError = 0;
    const int file = nodeForRequest(bus, device, &own, &openError);
    // A remembered refusal counts for each request it stops, as a fresh one would.
    if (file < 0) return refused(openError);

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
    if (result < 0) {
        // EPERM/EACCES here means the node refused ioctls after all: sysfs answers.
        if (failure == EPERM || failure == EACCES) return refused(failure);
        *errnoValue = failure;
        return UsbfsOutcome::failed;
    }
    *received = result;
    return UsbfsOutcome::answered;
}
