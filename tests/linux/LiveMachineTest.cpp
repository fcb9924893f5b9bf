// The live machine, where it has USB: the table's answers must agree with
// sysfs, as root and as an unprivileged user. Elsewhere these checks are
// skipped, and the machine shows no controller at all.
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "LinuxTableSupport.h"

namespace {

constexpr const char* usbDevices = "/sys/bus/usb/devices";

std::string sysfsText(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// Walks every root hub's ports; returns what disagreed, empty when all did.
std::string liveProblems(bool privileged) {
    std::string problems;
    auto problem = [&](const std::string& text) { problems += text + "\n"; };
    for (int n = 0; n < 10; ++n) {
        const Opened hub = openRootHub(n);
        if (hub.error == 2) break;
        if (hub.error != 0) {
            problem("root hub of HCD" + std::to_string(n) + " fails with " + std::to_string(hub.error));
            continue;
        }
        USB_NODE_INFORMATION node;
        if (nodeInformation(hub.handle, &node) != 0) problem("node information fails");
        for (std::uint32_t port = 1; port <= node.HubDescriptor.bNumberOfPorts; ++port) {
            USB_NODE_CONNECTION_INFORMATION record;
            if (connectionInformation(hub.handle, port, &record) != 0) problem("port " + std::to_string(port));
            if (record.ConnectionStatus != 1) continue;
            USB_DESCRIPTOR_REQUEST request;
            const std::uint32_t languages = descriptorRequest(hub.handle, port, 0x0300, 0, &request);
            if (!privileged && languages != 5) problem("string 0 without access gives " + std::to_string(languages));
            if (languages == 0 && request.Data[1] != 3) problem("string 0 is not a string descriptor");
        }
        platform->closeDevice(hub.handle);
    }
    // Every root hub in sysfs shows, up to the ten names the scan tries.
    std::size_t rootHubs = 0;
    for (const auto& entry : std::filesystem::directory_iterator(usbDevices))
        rootHubs += entry.path().filename().string().rfind("usb", 0) == 0 ? 1u : 0u;
    const Opened last = openPath("\\\\.\\HCD" + std::to_string(rootHubs < 10 ? rootHubs : 9));
    if (rootHubs < 10 && last.error != 2) problem("a controller beyond the buses opens");
    if (rootHubs > 0 && sysfsText(std::string(usbDevices) + "/usb1/descriptors").size() < 18)
        problem("usb1 descriptors unreadable");
    return problems;
}

TEST(LiveMachine, AnswersAgreeWithSysfs) {
    if (!std::filesystem::exists(usbDevices)) GTEST_SKIP() << "this machine has no USB: no " << usbDevices;
    useLinuxTable("");
    EXPECT_EQ(liveProblems(geteuid() == 0), "");
}

TEST(LiveMachine, AnswersAgreeWithSysfsForAnUnprivilegedUser) {
    if (!std::filesystem::exists(usbDevices)) GTEST_SKIP() << "this machine has no USB: no " << usbDevices;
    if (geteuid() != 0) GTEST_SKIP() << "only root can run the check as the user nobody";
    useLinuxTable("");
    int results[2];
    ASSERT_EQ(pipe(results), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        const uid_t nobody = 65534;
        std::string problems = "cannot become nobody\n";
        if (setgroups(0, nullptr) == 0 && setgid(nobody) == 0 && setuid(nobody) == 0) problems = liveProblems(false);
        const ssize_t written = write(results[1], problems.data(), problems.size());
        _exit(written == static_cast<ssize_t>(problems.size()) ? 0 : 1);
    }
    close(results[1]);
    std::string problems;
    char chunk[512];
    for (ssize_t got; (got = read(results[0], chunk, sizeof chunk)) > 0;) problems.append(chunk, static_cast<std::size_t>(got));
    close(results[0]);
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(problems, "");
}

// --root / is the live tree as an unprivileged reader sees it: no control request is sent.
TEST(LiveMachine, RootSlashIsTheLiveTreeOnlyRead) {
    useLinuxTable("/");
    if (std::filesystem::exists(usbDevices)) {
        EXPECT_EQ(liveProblems(false), "");
    } else {
        EXPECT_EQ(openPath("\\\\.\\HCD0").error, 2u);
    }
}

TEST(LiveMachine, WithoutUsbNoControllerOpens) {
    if (std::filesystem::exists("/sys/bus/usb")) GTEST_SKIP() << "this machine has USB";
    useLinuxTable("");
    const Opened controller = openPath("\\\\.\\HCD0");
    EXPECT_EQ(controller.handle, invalidHandleValue);
    EXPECT_EQ(controller.error, 2u);
}

}  // namespace
