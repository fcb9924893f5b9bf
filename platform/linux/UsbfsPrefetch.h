// The control requests of a scan, sent ahead of its walk so that different
// devices answer at the same time.
//
// Before the scan, the walk of sysfs adds one job per device, in the order
// the scan will reach them, each with the requests the scan will send it
// (ControlRequestPlan.h). A few threads take the jobs in that order; each
// sends its device's requests one after another, as the scan would, each
// with its one-second limit. The scan then takes the answers in its own
// order, for exactly the requests it makes, with the bytes and failures the
// devices gave; a request the plan did not foresee it sends itself.
//
// A device whose job no thread has begun when the scan reaches it is taken
// out of the prefetch and asked by the scan itself, so the scan never waits
// for a thread that is busy elsewhere: a wedged device delays only the
// scan's wait for that device's own answers.
#pragma once

#include <cstdint>

#include "platform/linux/ControlRequestPlan.h"

struct PrefetchJob {
    std::uint32_t bus = 0;
    std::uint32_t device = 0;
    DeviceRequestPlan plan;
    int openedNode = -1;  // a node the walk opened already, which the job takes over
};

// A prefetch of at most `threads` threads at a time; 0 sends nothing ahead.
void beginPrefetch(unsigned threads);
// Whether a prefetch with threads is under way.
bool prefetchActive();
// A job for the next device of the walk (one job per device).
void addPrefetchJob(const PrefetchJob& job);
// No further request is sent: the requests under way are waited for, the
// jobs no thread has begun are dropped, and the devices' nodes are closed.
void endPrefetch();

enum class PrefetchOutcome {
    notPrefetched,  // no job for the device (or it was dropped): the scan asks it itself
    openRefused,  // the device's node could not be opened: openError
    answered,  // received bytes are in data
    failed,  // the device or kernel refused: errnoValue
    notForeseen,  // the device's plan did not hold this request: send it on node
};

struct PrefetchAnswer {
    PrefetchOutcome outcome = PrefetchOutcome::notPrefetched;
    int openError = 0;
    int node = -1;
    int received = 0;
    int errnoValue = 0;
};

// The answer to this request of the device, once its thread has it; data
// has request.wLength bytes of room.
PrefetchAnswer takePrefetchedAnswer(std::uint32_t bus, std::uint32_t device, const UsbControlIn& request,
                                    std::uint8_t* data);
