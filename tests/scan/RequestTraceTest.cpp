// What the scan asks the drivers, seen through the simulated table with
// every device call logged: the order of the requests, the records as they
// go out, and that every handle opened is closed.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "model/ValueText.h"
#include "platform/UsbRecords.h"
#include "platform/simulated/SimulatedPlatform.h"
#include "shell/ScanCommands.h"
#include "shell/dump/DumpFormat.h"
#include "support/SimulatedRun.h"

namespace {

const std::string machines = std::string(VORLANK_SOURCE_DIR) + "/tests/scan/machines/";

struct Trace {
    std::vector<std::string> calls;
    std::vector<DeviceHandle> opened;  // valid handles only
    std::vector<DeviceHandle> closed;
    std::vector<std::string> malformedRequests;
};
Trace trace;

std::string handleName(DeviceHandle handle) { return hexText(static_cast<std::uint32_t>(handle), 0); }

// A descriptor request must go out zero-filled but for its setup packet.
void checkDescriptorRequest(const USB_DESCRIPTOR_REQUEST& request, const std::string& call) {
    const auto& setup = request.SetupPacket;
    const bool dataZero = std::all_of(std::begin(request.Data), std::end(request.Data), [](std::uint8_t b) { return b == 0; });
    if (setup.bmRequest != 0x80 || setup.bRequest != 6 || setup.wLength != 255 || !dataZero) {
        trace.malformedRequests.push_back(call);
    }
}

std::string describeRequest(std::uint32_t code, const void* record) {
    if (code == IOCTL_USB_GET_DESCRIPTOR_FROM_NODE_CONNECTION) {
        USB_DESCRIPTOR_REQUEST request;
        std::memcpy(&request, record, sizeof request);
        const std::string call = "descriptor " + decimalText(request.ConnectionIndex) + " " +
                                 hexText(request.SetupPacket.wValue, 4) + ":" + hexText(request.SetupPacket.wIndex, 4);
        checkDescriptorRequest(request, call);
        return call;
    }
    std::uint32_t connectionIndex = 0;
    std::memcpy(&connectionIndex, record, sizeof connectionIndex);
    if (code == IOCTL_USB_GET_NODE_CONNECTION_INFORMATION) return "connection " + decimalText(connectionIndex);
    if (code == IOCTL_USB_GET_NODE_CONNECTION_NAME) return "connection name " + decimalText(connectionIndex);
    if (code == IOCTL_GET_HCD_DRIVERKEY_NAME) return "driver key";
    return "root hub name or node information";  // the two share their code
}

PlatformOps tracedTable() {
    PlatformOps ops = simulatedPlatform;
    ops.openDevice = [](const char* path, std::uint32_t* lastError) {
        const DeviceHandle handle = simulatedPlatform.openDevice(path, lastError);
        trace.calls.push_back(std::string("open ") + path);
        if (handle != invalidHandleValue) trace.opened.push_back(handle);
        return handle;
    };
    ops.closeDevice = [](DeviceHandle device) {
        trace.calls.push_back("close " + handleName(device));
        if (device != invalidHandleValue) trace.closed.push_back(device);
        simulatedPlatform.closeDevice(device);
    };
    ops.ioControl = [](DeviceHandle device, std::uint32_t code, void* record, std::uint32_t size,
                       std::uint32_t* lastError) {
        trace.calls.push_back(describeRequest(code, record));
        return simulatedPlatform.ioControl(device, code, record, size, lastError);
    };
    return ops;
}
const PlatformOps tracedPlatform = tracedTable();

void scanTraced(const std::string& machine) {
    resetRunState();
    trace = Trace();
    std::string message;
    ASSERT_TRUE(loadSimulatedMachine(machines + machine + ".json", &message)) << message;
    usePlatform(&tracedPlatform);
    runFirstScan();
}

class EveryMachine : public testing::TestWithParam<const char*> {};

TEST_P(EveryMachine, EveryHandleOpenedIsClosedOnceAndEveryDescriptorRequestIsZeroFilled) {
    scanTraced(GetParam());
    std::sort(trace.opened.begin(), trace.opened.end());
    std::sort(trace.closed.begin(), trace.closed.end());
    EXPECT_EQ(trace.closed, trace.opened);
    EXPECT_TRUE(trace.malformedRequests.empty()) << trace.malformedRequests.front();
}

INSTANTIATE_TEST_SUITE_P(Machines, EveryMachine,
                         testing::Values("typical", "controller-failures", "port-failures", "hub-chain",
                                         "hub-failures", "descriptors"));

// The overview's scan, request by request: one language list for the
// mouse, every string in its first language (the serial number's index 0
// too), the configuration set last; the root hub closed before its
// controller, the other nine controller names tried in turn, and \\.\HCD10,
// the first name past them, which does not open and ends the scan.
TEST(RequestOrder, TypicalMachine) {
    scanTraced("typical");
    ASSERT_EQ(trace.opened.size(), 2u);
    const std::string controller = handleName(trace.opened[0]);
    const std::string rootHub = handleName(trace.opened[1]);
    std::vector<std::string> expected = {
        "open \\\\.\\HCD0",
        "driver key",
        "root hub name or node information",
        "open \\\\.\\USB#ROOT_HUB#4&1a2b3c4d&0#{f18a0e88-c30c-11d0-8815-00a0c906bed8}",
        "root hub name or node information",
        "connection 1",
        "connection 2",
        "descriptor 2 0300:0000",
        "descriptor 2 0301:0409",
        "descriptor 2 0302:0409",
        "descriptor 2 0300:0409",
        "descriptor 2 0200:0000",
        "close " + rootHub,
        "close " + controller,
    };
    for (int n = 1; n <= 10; ++n) expected.push_back("open \\\\.\\HCD" + std::to_string(n));
    EXPECT_EQ(trace.calls, expected);
}

// A device whose first language is 0 keeps the list unloaded: every string
// read asks for descriptor 0 again, and the strings go out with language 0.
TEST(RequestOrder, UnloadedLanguageListIsAskedForAtEveryStringRead) {
    scanTraced("descriptors");
    std::vector<std::string> port3;
    for (const std::string& call : trace.calls) {
        if (call.rfind("descriptor 3 ", 0) == 0) port3.push_back(call.substr(13));
    }
    const std::vector<std::string> expected = {"0300:0000", "0300:0000", "0300:0000", "0302:0000",
                                               "0300:0000", "0300:0000", "0200:0000"};
    EXPECT_EQ(port3, expected);
}

// A machine with the controllers named: each has a root hub with one empty port.
std::string machineWithControllers(const std::vector<int>& numbers) {
    std::string devices;
    for (const int n : numbers) {
        const std::string hub = "USB#ROOT_HUB#" + std::to_string(n) + "#{f18a0e88-c30c-11d0-8815-00a0c906bed8}";
        devices += std::string(devices.empty() ? "" : ",") + "\"\\\\\\\\.\\\\HCD" + std::to_string(n) +
                   "\": {\"driverKeyName\": \"key" + std::to_string(n) + "\", \"rootHubName\": \"" + hub + "\"}, " +
                   "\"\\\\\\\\.\\\\" + hub + "\": {\"nodeInformation\": {\"bNumberOfPorts\": 1}, " +
                   "\"ports\": {\"1\": {\"connectionInformation\": {\"connectionStatus\": 0}}}}";
    }
    return "{\"usbIdsMissing\": true, \"devices\": {" + devices + "}}";
}

// \\.\HCD0 to \\.\HCD9 are all tried, then the names go on until one
// does not open. Each present controller takes a node (its own) and one
// for its port, so controller n's node number tells which were shown.
TEST(RequestOrder, ControllerNamesPastNineGoOnWhileTheyOpen) {
    struct Case {
        const char* what;
        std::vector<int> present;
        int lastTried;                 // the name that ends the scan
        std::vector<int> shownNodes;   // node number of each shown controller
    };
    const Case cases[] = {
        {"twelve controllers", {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}, 12,
         {1, 3, 5, 7, 9, 11, 13, 15, 17, 19, 21, 23}},
        {"ten, the last name taken", {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}, 10, {1, 3, 5, 7, 9, 11, 13, 15, 17, 19}},
        {"gaps below ten keep their numbers", {0, 2, 9}, 10, {1, 3, 5}},
        {"nothing below ten", {}, 10, {}},
        {"a gap at ten ends the names", {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 11}, 10,
         {1, 3, 5, 7, 9, 11, 13, 15, 17, 19}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        resetRunState();
        trace = Trace();
        std::string message;
        ASSERT_TRUE(loadSimulatedMachineText(machineWithControllers(c.present), "generated", &message)) << message;
        usePlatform(&tracedPlatform);
        runFirstScan();

        std::vector<std::string> controllerOpens;
        for (const std::string& call : trace.calls)
            if (call.rfind("open \\\\.\\HCD", 0) == 0) controllerOpens.push_back(call.substr(9));
        std::vector<std::string> expectedOpens;
        for (int n = 0; n <= c.lastTried; ++n) expectedOpens.push_back("HCD" + std::to_string(n));
        EXPECT_EQ(controllerOpens, expectedOpens);

        const nlohmann::json dump = nlohmann::json::parse(formatDumpJson());
        std::vector<int> shownNodes;
        for (const auto& node : dump["nodes"])
            if (node["parent"] == 0) shownNodes.push_back(node["node"].get<int>());
        EXPECT_EQ(shownNodes, c.shownNodes);
        EXPECT_EQ(trace.closed.size(), trace.opened.size());
    }
}

}  // namespace
