#include "platform/linux/UsbfsPrefetch.h"

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <list>
#include <map>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#include "platform/linux/UsbfsCalls.h"

namespace {

struct SentRequest {
    UsbControlIn request;
    int received = -1;
    int errnoValue = 0;
    bool taken = false;
    std::uint8_t data[descriptorAnswerBytes] = {};
};

enum class JobState { queued, running, done, dropped };

struct DeviceJob {
    PrefetchJob job;
    JobState state = JobState::queued;
    bool opened = false;  // the open was tried
    int openError = 0;
    OwnedUsbfsNode node;
    std::list<SentRequest> sent;  // in the order sent; entries stay where they are
};

// Everything below is guarded by `lock`; a change wakes every waiter.
struct Prefetch {
    std::mutex lock;
    std::condition_variable changed;
    unsigned threadLimit = 0;
    unsigned threadsAtWork = 0;
    bool stopping = false;
    std::list<DeviceJob> jobs;  // in the walk's order
    std::map<std::uint64_t, DeviceJob*> byDevice;
    std::vector<std::thread> threads;
};

Prefetch prefetch;

std::uint64_t deviceKey(std::uint32_t bus, std::uint32_t device) { return std::uint64_t{bus} << 32 | device; }

DeviceJob* nextQueuedJob() {
    for (DeviceJob& entry : prefetch.jobs)
        if (entry.state == JobState::queued) return &entry;
    return nullptr;
}

// Sends one request of the job, unless the prefetch is stopping.
int sendForJob(DeviceJob& entry, int node, const UsbControlIn& request, std::uint8_t* data) {
    {
        const std::lock_guard<std::mutex> guard(prefetch.lock);
        if (prefetch.stopping) return -1;
    }
    SentRequest sent{request};
    sent.received = usbfsCalls->controlIn(node, request, data, &sent.errnoValue);
    // The kernel never answers more than asked; anything else is cut to what fits.
    if (sent.received > request.wLength) sent.received = request.wLength;
    if (sent.received > 0)
        std::memcpy(sent.data, data, std::min(sizeof sent.data, static_cast<std::size_t>(sent.received)));
    const std::lock_guard<std::mutex> guard(prefetch.lock);
    entry.sent.push_back(sent);
    prefetch.changed.notify_all();
    return sent.received;
}

void runJob(DeviceJob& entry) {
    int openError = 0;
    const int node = entry.job.openedNode >= 0 ? entry.job.openedNode
                                               : usbfsCalls->openNode(entry.job.bus, entry.job.device, &openError);
    {
        const std::lock_guard<std::mutex> guard(prefetch.lock);
        entry.opened = true;
        entry.openError = openError;
        entry.node = OwnedUsbfsNode(node);
        prefetch.changed.notify_all();
    }
    if (node >= 0)
        sendPlannedRequests(entry.job.plan, [&](const UsbControlIn& request, std::uint8_t* data) {
            return sendForJob(entry, node, request, data);
        });
}

// A thread takes the first job not yet begun until none is left.
void work() {
    std::unique_lock<std::mutex> guard(prefetch.lock);
    while (!prefetch.stopping) {
        DeviceJob* entry = nextQueuedJob();
        if (entry == nullptr) break;
        entry->state = JobState::running;
        guard.unlock();
        runJob(*entry);
        guard.lock();
        entry->state = JobState::done;
        prefetch.changed.notify_all();
    }
    --prefetch.threadsAtWork;
}

// One more thread while there is work for it. When the system gives none,
// no more are asked for: the jobs left stay queued, and the scan asks those
// devices itself.
void addThreadIfNeeded() {
    if (prefetch.threadsAtWork == prefetch.threadLimit || nextQueuedJob() == nullptr) return;
    try {
        prefetch.threads.emplace_back(work);
        ++prefetch.threadsAtWork;
    } catch (const std::system_error&) {
        prefetch.threadLimit = prefetch.threadsAtWork;
    }
}

// The scan has come to a device no thread has begun. The devices before it
// that are still waiting the scan has passed without asking: they are
// dropped. A thread between two jobs holds the lock while it takes the next
// one, so every thread counted is inside a job: when as many are at work as
// may be, none will come to this device soon, and it is dropped too.
// Otherwise a thread is started for it and the scan waits until it begins.
void beginOrDrop(DeviceJob& entry, std::unique_lock<std::mutex>& guard) {
    if (entry.state != JobState::queued) return;
    for (DeviceJob& earlier : prefetch.jobs) {
        if (&earlier == &entry) break;
        if (earlier.state == JobState::queued) earlier.state = JobState::dropped;
    }
    const unsigned atWork = prefetch.threadsAtWork;
    if (atWork < prefetch.threadLimit) addThreadIfNeeded();
    if (prefetch.threadsAtWork == atWork) {
        entry.state = JobState::dropped;
        return;
    }
    prefetch.changed.wait(guard, [&] { return entry.state != JobState::queued; });
}

// The first request sent and not yet taken that is this one.
SentRequest* untakenAnswer(DeviceJob& entry, const UsbControlIn& request) {
    for (SentRequest& sent : entry.sent)
        if (!sent.taken && sent.request == request) return &sent;
    return nullptr;
}

}  // namespace

void beginPrefetch(unsigned threads) {
    endPrefetch();
    const std::lock_guard<std::mutex> guard(prefetch.lock);
    prefetch.threadLimit = threads;
    prefetch.stopping = false;
}

bool prefetchActive() {
    const std::lock_guard<std::mutex> guard(prefetch.lock);
    return prefetch.threadLimit > 0;
}

void addPrefetchJob(const PrefetchJob& job) {
    const std::lock_guard<std::mutex> guard(prefetch.lock);
    if (prefetch.threadLimit == 0 || prefetch.byDevice.count(deviceKey(job.bus, job.device)) != 0) {
        if (job.openedNode >= 0) usbfsCalls->closeNode(job.openedNode);
        return;
    }
    DeviceJob& entry = prefetch.jobs.emplace_back();
    entry.job = job;
    prefetch.byDevice[deviceKey(job.bus, job.device)] = &entry;
    addThreadIfNeeded();
}

void endPrefetch() {
    std::vector<std::thread> threads;
    {
        const std::lock_guard<std::mutex> guard(prefetch.lock);
        prefetch.stopping = true;
        threads.swap(prefetch.threads);
    }
    for (std::thread& thread : threads) thread.join();
    const std::lock_guard<std::mutex> guard(prefetch.lock);
    prefetch.byDevice.clear();
    prefetch.jobs.clear();  // the nodes are closed
    prefetch.threadLimit = 0;
    prefetch.threadsAtWork = 0;
}

PrefetchAnswer takePrefetchedAnswer(std::uint32_t bus, std::uint32_t device, const UsbControlIn& request,
                                    std::uint8_t* data) {
    std::unique_lock<std::mutex> guard(prefetch.lock);
    const auto found = prefetch.byDevice.find(deviceKey(bus, device));
    if (found == prefetch.byDevice.end()) return {};
    DeviceJob& entry = *found->second;
    beginOrDrop(entry, guard);
    if (entry.state == JobState::dropped) return {};
    prefetch.changed.wait(guard, [&] { return entry.opened; });
    if (entry.node.fd < 0) return {PrefetchOutcome::openRefused, entry.openError, -1, 0, 0};
    for (;;) {
        if (SentRequest* sent = untakenAnswer(entry, request)) {
            sent->taken = true;
            if (sent->received < 0) return {PrefetchOutcome::failed, 0, -1, 0, sent->errnoValue};
            std::memcpy(data, sent->data, static_cast<std::size_t>(sent->received));
            return {PrefetchOutcome::answered, 0, -1, sent->received, 0};
        }
        if (entry.state == JobState::done) return {PrefetchOutcome::notForeseen, 0, entry.node.fd, 0, 0};
        prefetch.changed.wait(guard);
    }
}
