#include "platform/linux/UsbfsControl.h"

#include <cerrno>

#include "platform/linux/ScanView.h"
#include "platform/linux/SysfsFiles.h"
#include "platform/linux/UsbfsCalls.h"
#include "platform/linux/UsbfsPrefetch.h"

namespace {

UsbfsOutcome refused(int errnoValue) {
    ++usbfsRefusals.count;
    usbfsRefusals.lastErrno = errnoValue;
    return UsbfsOutcome::notPermitted;
}

// The node for this request: the view's, opened on its first use and kept
// (a refusal too, so an ordinary user tries each device once per scan), or
// outside a view one opened for this request alone, which *own keeps until
// the request is done. -1 with *openError when it cannot be opened.
int nodeForRequest(std::uint32_t bus, std::uint32_t device, OwnedUsbfsNode* own, int* openError) {
    UsbfsNode* kept = viewedUsbfsNode(bus, device);
    if (kept == nullptr) {
        *own = OwnedUsbfsNode(usbfsCalls->openNode(bus, device, openError));
        return own->fd;
    }
    if (!kept->tried) {
        kept->tried = true;
        kept->node = OwnedUsbfsNode(usbfsCalls->openNode(bus, device, &kept->openError));
    }
    *openError = kept->openError;
    return kept->node.fd;
}

// What a failed transfer means: EPERM or EACCES, that the node refused
// ioctls after all (sysfs answers); anything else, the device's failure.
UsbfsOutcome failure(int errnoValue, int* errnoOut) {
    if (errnoValue == EPERM || errnoValue == EACCES) return refused(errnoValue);
    *errnoOut = errnoValue;
    return UsbfsOutcome::failed;
}

UsbfsOutcome sendOn(int node, const UsbControlIn& request, std::uint8_t* data, int* received, int* errnoValue) {
    int failed = 0;
    const int result = usbfsCalls->controlIn(node, request, data, &failed);
    if (result < 0) return failure(failed, errnoValue);
    *received = result;
    return UsbfsOutcome::answered;
}

}  // namespace

UsbfsRefusals usbfsRefusals;

UsbfsOutcome usbfsControlIn(std::uint32_t bus, std::uint32_t device, const UsbControlIn& request,
                            std::uint8_t* data, int* received, int* errnoValue) {
    if (sysfsRoot.copiedTree || bus > 999 || device > 999) return UsbfsOutcome::notPermitted;
    const PrefetchAnswer ahead = takePrefetchedAnswer(bus, device, request, data);
    switch (ahead.outcome) {
        case PrefetchOutcome::openRefused: return refused(ahead.openError);
        case PrefetchOutcome::answered: *received = ahead.received; return UsbfsOutcome::answered;
        case PrefetchOutcome::failed: return failure(ahead.errnoValue, errnoValue);
        case PrefetchOutcome::notForeseen: return sendOn(ahead.node, request, data, received, errnoValue);
        case PrefetchOutcome::notPrefetched: break;
    }
    OwnedUsbfsNode own;
    int openError = 0;
    const int node = nodeForRequest(bus, device, &own, &openError);
    // A remembered refusal counts for each request it stops, as a fresh one would.
    if (node < 0) return refused(openError);
    return sendOn(node, request, data, received, errnoValue);
}
