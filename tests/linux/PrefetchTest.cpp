// Control requests sent ahead of the scan: the devices stood in for at the
// usbfs calls. The scan gets the same answers, in its own order, as when it
// asks each device itself, every device is sent the same requests, and a
// wedged device delays only the answers it owes.
#include <gtest/gtest.h>

#include <condition_variable>
#include <future>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <thread>

#include "LinuxTableSupport.h"
#include "platform/linux/PrefetchWalk.h"
#include "platform/linux/SysfsFiles.h"
#include "platform/linux/UsbfsCalls.h"
#include "platform/linux/UsbfsPrefetch.h"
#include "shell/ScanCommands.h"
#include "shell/dump/DumpFormat.h"
#include "support/SimulatedRun.h"

namespace {

/* --- The stand-in devices --- */

struct StandInDevice {
    bool refusesOpen = false;  // EACCES, as for an ordinary user
    bool stallsLanguages = false;  // string 0 fails with EPIPE
    bool wedged = false;  // every request waits until released, then times out
    std::vector<std::uint16_t> languages = {0x0409};
};

struct StandIns {
    std::mutex lock;
    std::condition_variable released;
    bool wedgedReleased = false;
    int wedgedWaiting = 0;  // requests held by a wedged device
    std::map<int, StandInDevice> devices;  // by node: bus * 1000 + device
    std::map<int, std::vector<std::string>> sent;  // what each device was asked, in order
    std::thread::id scanThread;
    int sentByTheScan = 0;  // requests the scan sent itself rather than ahead
};

StandIns standIns;

// Until a thread has begun the wedged device's job and is held by it.
void waitForTheWedgedRequest() {
    std::unique_lock<std::mutex> guard(standIns.lock);
    standIns.released.wait(guard, [] { return standIns.wedgedWaiting > 0; });
}

void releaseWedged() {
    const std::lock_guard<std::mutex> guard(standIns.lock);
    standIns.wedgedReleased = true;
    standIns.released.notify_all();
}

int standInOpen(std::uint32_t bus, std::uint32_t device, int* openError) {
    const std::lock_guard<std::mutex> guard(standIns.lock);
    const int node = static_cast<int>(bus * 1000 + device);
    const auto found = standIns.devices.find(node);
    *openError = found == standIns.devices.end() ? ENOENT : found->second.refusesOpen ? EACCES : 0;
    return *openError == 0 ? node : -1;
}

// A string descriptor of the text, in UTF-16LE.
int stringAnswer(const std::string& text, std::uint8_t* data) {
    data[0] = static_cast<std::uint8_t>(2 + 2 * text.size());
    data[1] = 3;
    for (std::size_t i = 0; i < text.size(); ++i) data[2 + 2 * i] = static_cast<std::uint8_t>(text[i]);
    return data[0];
}

int standInControl(int node, const UsbControlIn& request, std::uint8_t* data, int* errnoValue) {
    std::unique_lock<std::mutex> guard(standIns.lock);
    const StandInDevice device = standIns.devices[node];
    char line[64];
    std::snprintf(line, sizeof line, "%02x %02x %04x %04x %u", request.bmRequestType, request.bRequest, request.wValue,
                  request.wIndex, request.wLength);
    standIns.sent[node].push_back(line);
    if (std::this_thread::get_id() == standIns.scanThread) ++standIns.sentByTheScan;
    if (device.wedged) {
        ++standIns.wedgedWaiting;
        standIns.released.notify_all();
        standIns.released.wait(guard, [] { return standIns.wedgedReleased; });
        *errnoValue = ETIMEDOUT;  // what the kernel gives after the request's limit
        return -1;
    }
    const std::uint8_t index = static_cast<std::uint8_t>(request.wValue & 0xFF);
    if (request.bmRequestType == 0xA0) {  // the hub descriptor: four ports
        const std::uint8_t hub[] = {9, 0x29, 4, 0, 0, 50, 100, 0, 0xFF};
        std::memcpy(data, hub, sizeof hub);
        return sizeof hub;
    }
    if (index == 0 && request.wIndex == 0) {
        if (device.stallsLanguages) {
            *errnoValue = EPIPE;
            return -1;
        }
        data[0] = static_cast<std::uint8_t>(2 + 2 * device.languages.size());
        data[1] = 3;
        for (std::size_t i = 0; i < device.languages.size(); ++i) {
            data[2 + 2 * i] = static_cast<std::uint8_t>(device.languages[i] & 0xFF);
            data[3 + 2 * i] = static_cast<std::uint8_t>(device.languages[i] >> 8);
        }
        return data[0];
    }
    return stringAnswer("S" + std::to_string(node) + "." + std::to_string(index) + "." + std::to_string(request.wIndex),
                        data);
}

void standInClose(int) {}

const UsbfsCalls standInCalls{standInOpen, standInControl, standInClose};

class Prefetch : public testing::Test {
protected:
    void SetUp() override {
        standIns.devices.clear();
        standIns.sent.clear();
        standIns.wedgedReleased = false;
        standIns.wedgedWaiting = 0;
        usbfsCalls = &standInCalls;
    }
    void TearDown() override {
        releaseWedged();
        endPrefetch();
        usbfsCalls = &systemUsbfsCalls;
        prefetchThreadLimit = defaultPrefetchThreads;
    }
};

/* --- Whole scans, sent ahead and not --- */

std::map<std::string, std::string> deviceAttributes(const std::string& devnum, const std::string& product) {
    return {{"busnum", "1"},   {"devnum", devnum},  {"speed", "12"}, {"bConfigurationValue", "1"},
            {"maxchild", "4"}, {"product", product}};
}

// usb1 with a hub on port 1 carrying two devices, and a device on port 3
// whose configuration and interfaces have strings of their own.
void buildTree(const HandMadeTree& tree) {
    const std::string root = tree.addRootHub(1, 4, "480");
    const std::string hub = tree.addDevice(
        root, "1-1",
        deviceDescriptor(0x09, 0x0409, 0x55aa, 1, 2, 3, 1) +
            configurationDescriptor(1, 4, 1, interfaceDescriptor(0, 0, 1, 9, 5) + endpointDescriptor(0x81, 3, 1, 12)),
        deviceAttributes("2", "Hub"));
    tree.addInterface(hub, "1-1:1.0", 0);
    tree.addDevice(hub, "1-1.1", deviceDescriptor(0, 0x0627, 0x0001, 1, 2, 0, 1) + configurationDescriptor(1, 0, 0, ""),
                   deviceAttributes("3", "Keyboard"));
    tree.addDevice(hub, "1-1.4", deviceDescriptor(0, 0x0627, 0x0002, 0, 2, 3, 1) + configurationDescriptor(1, 0, 0, ""),
                   deviceAttributes("4", "Mouse"));
    const std::string composite = tree.addDevice(
        root, "1-3",
        deviceDescriptor(0, 0x0525, 0xa4a2, 1, 2, 3, 1) +
            configurationDescriptor(1, 6, 2, interfaceDescriptor(0, 0, 0, 2, 7) + interfaceDescriptor(1, 0, 0, 10, 8)),
        deviceAttributes("5", "Gadget"));
    tree.addInterface(composite, "1-3:1.0", 0);
    tree.addInterface(composite, "1-3:1.1", 0);
}

struct ScanResult {
    std::string dump;
    std::map<int, std::vector<std::string>> sent;
    int sentByTheScan;
};

// One run of the tree read as the live machine, through the stand-ins.
ScanResult scanAsLive(const std::string& rootDir) {
    resetRunState();
    useLinuxTable(rootDir);
    sysfsRoot.copiedTree = false;  // the live rules, below the tree's folder
    standIns.sent.clear();
    standIns.scanThread = std::this_thread::get_id();
    standIns.sentByTheScan = 0;
    runFirstScan();
    return {formatDumpJson(), standIns.sent, standIns.sentByTheScan};
}

TEST_F(Prefetch, SentAheadTheScanGetsTheAnswersItGetsAskingItself) {
    HandMadeTree tree;
    buildTree(tree);
    standIns.devices = {{1001, {}}, {1002, {}}, {1003, {}}, {1004, {}}, {1005, {}}};
    standIns.devices[1003].stallsLanguages = true;  // every string asks for the list again
    standIns.devices[1004].languages = {0x0407, 0x0409};  // the second language is never used
    standIns.devices[1005].refusesOpen = true;  // sysfs answers for it

    prefetchThreadLimit = 0;
    const ScanResult byItself = scanAsLive(tree.root);
    prefetchThreadLimit = defaultPrefetchThreads;
    const ScanResult ahead = scanAsLive(tree.root);

    EXPECT_EQ(ahead.dump, byItself.dump);
    EXPECT_EQ(ahead.sent, byItself.sent);  // each device the same requests, in the same order
    EXPECT_EQ(ahead.sentByTheScan, 0);  // every one of them foreseen and sent ahead
    EXPECT_EQ(byItself.sent.at(1001).size(), 1u);  // the root hub: its hub descriptor
    EXPECT_GT(byItself.sent.at(1003).size(), 4u);
    EXPECT_EQ(byItself.sent.count(1005), 0u);
    EXPECT_NE(nlohmann::json::parse(ahead.dump).dump().find("S1004.2.1031"), std::string::npos);
}

/* --- The prefetch on its own --- */

PrefetchJob jobFor(std::uint32_t device, std::vector<std::uint8_t> strings) {
    PrefetchJob job{1, device, {}};
    job.plan.stringIndexes = std::move(strings);
    return job;
}

// The answer the scan gets, failing the test instead of waiting for ever.
PrefetchAnswer answerWithin(std::uint32_t device, const UsbControlIn& request, std::uint8_t* data) {
    auto answer = std::async(std::launch::async, [&] { return takePrefetchedAnswer(1, device, request, data); });
    if (answer.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
        ADD_FAILURE() << "no answer for device " << device;
        releaseWedged();
    }
    return answer.get();
}

TEST_F(Prefetch, AWedgedDeviceDelaysOnlyItsOwnAnswers) {
    standIns.devices = {{1002, {}}, {1003, {}}, {1004, {}}};
    standIns.devices[1002].wedged = true;
    beginPrefetch(4);
    for (const std::uint32_t device : {2u, 3u, 4u}) addPrefetchJob(jobFor(device, {1}));

    // Asked in the walk's order: the wedged device first, then the others.
    auto wedged = std::async(std::launch::async, [] {
        std::uint8_t data[descriptorAnswerBytes] = {};
        return takePrefetchedAnswer(1, 2, stringRequest(0, 0), data);
    });
    waitForTheWedgedRequest();
    for (const std::uint32_t device : {3u, 4u}) {
        std::uint8_t data[descriptorAnswerBytes] = {};
        const PrefetchAnswer list = answerWithin(device, stringRequest(0, 0), data);
        EXPECT_EQ(list.outcome, PrefetchOutcome::answered);
        const PrefetchAnswer text = answerWithin(device, stringRequest(1, 0x0409), data);
        ASSERT_EQ(text.outcome, PrefetchOutcome::answered);
        EXPECT_EQ(data[2], 'S');
    }
    EXPECT_EQ(wedged.wait_for(std::chrono::milliseconds(0)), std::future_status::timeout);  // still waiting
    releaseWedged();
    const PrefetchAnswer failure = wedged.get();
    EXPECT_EQ(failure.outcome, PrefetchOutcome::failed);
    EXPECT_EQ(failure.errnoValue, ETIMEDOUT);
}

TEST_F(Prefetch, ADeviceNoThreadHasReachedIsAskedByTheScanItself) {
    standIns.devices = {{1002, {}}, {1003, {}}};
    standIns.devices[1002].wedged = true;
    beginPrefetch(1);  // the one thread waits on the wedged device
    addPrefetchJob(jobFor(2, {1}));
    addPrefetchJob(jobFor(3, {1}));
    waitForTheWedgedRequest();
    std::uint8_t data[descriptorAnswerBytes] = {};
    EXPECT_EQ(answerWithin(3, stringRequest(0, 0), data).outcome, PrefetchOutcome::notPrefetched);
    releaseWedged();
    EXPECT_EQ(answerWithin(2, stringRequest(0, 0), data).outcome, PrefetchOutcome::failed);
    // A request the plan did not hold is the scan's own, on the device's node.
    const PrefetchAnswer unforeseen = answerWithin(2, stringRequest(9, 0x0409), data);
    EXPECT_EQ(unforeseen.outcome, PrefetchOutcome::notForeseen);
    EXPECT_EQ(unforeseen.node, 1002);
}

TEST_F(Prefetch, ARefusedOpenIsGivenForEveryRequest) {
    standIns.devices = {{1002, {}}};
    standIns.devices[1002].refusesOpen = true;
    beginPrefetch(2);
    addPrefetchJob(jobFor(2, {1, 2}));
    std::uint8_t data[descriptorAnswerBytes] = {};
    for (int request = 0; request < 2; ++request) {
        const PrefetchAnswer answer = answerWithin(2, stringRequest(0, 0), data);
        EXPECT_EQ(answer.outcome, PrefetchOutcome::openRefused);
        EXPECT_EQ(answer.openError, EACCES);
    }
}

}  // namespace
