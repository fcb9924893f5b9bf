#include "platform/linux/PrefetchWalk.h"

#include <vector>

#include "platform/linux/ScanView.h"
#include "platform/linux/SysfsFiles.h"
#include "platform/linux/SysfsNames.h"
#include "platform/linux/UsbTopology.h"
#include "platform/linux/UsbfsCalls.h"
#include "platform/linux/UsbfsPrefetch.h"

unsigned prefetchThreadLimit = defaultPrefetchThreads;

namespace {

constexpr std::uint8_t hubClass = 0x09;

// Whether requests are worth sending ahead: the first device's node is
// opened here, and when that is refused (an ordinary user) the scan goes on
// without threads, the refusal kept for the scan as its own open.
bool mayPrefetch(std::uint32_t bus, std::uint32_t address, int* openedNode) {
    UsbfsNode* kept = viewedUsbfsNode(bus, address);
    if (kept == nullptr) return false;
    const int node = usbfsCalls->openNode(bus, address, &kept->openError);
    kept->tried = node < 0;
    if (node >= 0) *openedNode = node;
    return node >= 0;
}

// The jobs in the walk's order; handed to the threads once the walk is
// done, so that starting them does not slow the walk's own reads.
void addJobsFrom(const UsbDevice& device, bool rootHub, bool* first, std::vector<PrefetchJob>* jobs) {
    std::string descriptors;
    std::uint32_t bus = 0, address = 0;
    if (readDeviceDescriptors(device, &descriptors) != 0 ||
        readAttributeNumber(device.folder, "busnum", 10, &bus) != 0 ||
        readAttributeNumber(device.folder, "devnum", 10, &address) != 0)
        return;
    PrefetchJob job{bus, address, requestPlanOf(descriptors, rootHub, isSuperSpeed(device))};
    if (*first) {
        *first = false;
        if (!mayPrefetch(bus, address, &job.openedNode)) return;
        beginPrefetch(prefetchThreadLimit);
    }
    jobs->push_back(job);
    if (descriptors.size() < deviceDescriptorBytes || static_cast<std::uint8_t>(descriptors[4]) != hubClass) return;
    std::uint32_t ports = 0;
    if (readAttributeNumber(device.folder, "maxchild", 10, &ports) != 0) return;
    for (std::uint32_t port = 1; port <= ports && port <= 255; ++port) {
        UsbDevice child;
        if (childOnPort(device, port, &child) == 0) addJobsFrom(child, false, first, jobs);
    }
}

}  // namespace

void prefetchScanRequests() {
    beginPrefetch(0);
    if (sysfsRoot.copiedTree || prefetchThreadLimit == 0) return;
    bool first = true;
    std::vector<PrefetchJob> jobs;
    for (const std::uint32_t bus : usbBusNumbers()) {
        UsbDevice rootHub;
        if (findUsbDevice(rootHubDeviceName(bus), &rootHub) == 0) addJobsFrom(rootHub, true, &first, &jobs);
        if (!first && !prefetchActive()) return;  // refused: nothing is sent ahead
    }
    for (const PrefetchJob& job : jobs) addPrefetchJob(job);
}
