// The floor of the live benchmark, run inside the guest: what it costs to
// read exactly the sysfs files a vorlank-dump run reads, each once, and to
// send exactly its control requests, with nothing else around them.
//
//   floor-reader learn TRACE PLAN    (untimed) the plan from `strace -f -y`
//                                    of one vorlank-dump run
//   floor-reader run PLAN            every file, listing and request in turn
//   floor-reader overlapped PLAN     the same, each device's requests in a
//                                    thread of its own beside the files
//
// The plan holds the files the run opened ("F path": opened and read once,
// through a kept descriptor of its folder and openat), the folders it listed
// ("L path") and the usbfs nodes it opened ("U path hub strings"), each with
// the requests the scan sends that device, worked out by the same plan the
// dump's prefetch follows (platform/linux/ControlRequestPlan.h).
#include <dirent.h>
#include <fcntl.h>
#include <linux/usbdevice_fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "platform/linux/ControlRequestPlan.h"

namespace {

struct Plan {
    std::vector<std::pair<std::string, std::vector<std::string>>> folders;  // folder, its files
    std::vector<std::string> listings;
    struct Node {
        std::string path;
        DeviceRequestPlan requests;
    };
    std::vector<Node> nodes;
};

/* --- learn: the plan from the dump's strace --- */

std::string firstQuoted(const std::string& text, std::size_t from) {
    const std::size_t start = text.find('"', from);
    if (start == std::string::npos) return {};
    const std::size_t end = text.find('"', start + 1);
    return end == std::string::npos ? std::string() : text.substr(start + 1, end - start - 1);
}

// The path strace -y shows in "N</path>" at `from`.
std::string shownPath(const std::string& text, std::size_t from) {
    const std::size_t start = text.find('<', from);
    const std::size_t end = start == std::string::npos ? start : text.find('>', start);
    return end == std::string::npos ? std::string() : text.substr(start + 1, end - start - 1);
}

// strace -f cuts a call that another thread interrupts in two: joined again.
std::vector<std::string> wholeCalls(const char* tracePath) {
    std::ifstream trace(tracePath);
    std::vector<std::string> calls;
    std::map<std::string, std::string> unfinished;
    std::string line;
    while (std::getline(trace, line)) {
        const std::size_t space = line.find(' ');
        const std::string pid = space == std::string::npos ? std::string() : line.substr(0, space);
        const std::size_t cut = line.find(" <unfinished ...>");
        if (cut != std::string::npos) {
            unfinished[pid] = line.substr(0, cut);
            continue;
        }
        const std::size_t resumed = line.find(" resumed>");
        if (resumed != std::string::npos && unfinished.count(pid) != 0) {
            line = unfinished[pid] + line.substr(resumed + 9);
            unfinished.erase(pid);
        }
        const std::size_t call = line.find_first_not_of(' ', space == std::string::npos ? 0 : space);
        if (call != std::string::npos) calls.push_back(line.substr(call));
    }
    return calls;
}

std::string fileReadOf(const std::string& file, const char* name) {
    std::ifstream in(file + "/" + name, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// A usbfs node's device in sysfs, by its device number (189:minor).
Plan::Node nodePlan(const std::string& path) {
    Plan::Node node{path, {}};
    unsigned bus = 0, device = 0;
    if (std::sscanf(path.c_str(), "/dev/bus/usb/%u/%u", &bus, &device) != 2 || bus == 0 || device == 0) return node;
    const std::string folder = "/sys/dev/char/189:" + std::to_string((bus - 1) * 128 + device - 1);
    char resolved[4096] = {};
    const char* name = realpath(folder.c_str(), resolved) != nullptr ? std::strrchr(resolved, '/') : nullptr;
    const bool rootHub = name != nullptr && std::strncmp(name, "/usb", 4) == 0;
    node.requests = requestPlanOf(fileReadOf(folder, "descriptors"), rootHub,
                                  std::strtoul(fileReadOf(folder, "speed").c_str(), nullptr, 10) >= 5000);
    return node;
}

int learn(const char* tracePath, const char* planPath) {
    std::vector<std::string> files, listings, nodes;
    std::set<std::string> seen;
    for (const std::string& call : wholeCalls(tracePath)) {
        const bool open = call.rfind("openat(", 0) == 0 || call.rfind("open(", 0) == 0;
        if (open && call.find("O_DIRECTORY") == std::string::npos && call.find("O_PATH") == std::string::npos) {
            std::string path = firstQuoted(call, 0);
            if (path.empty()) continue;
            if (path[0] != '/') path = shownPath(call, 0) + "/" + path;  // relative to the folder shown
            const bool usbfs = path.rfind("/dev/bus/usb/", 0) == 0;
            if ((usbfs || path.rfind("/sys/", 0) == 0) && seen.insert(path).second)
                (usbfs ? nodes : files).push_back(path);
        } else if (call.rfind("getdents64(", 0) == 0) {
            const std::string folder = shownPath(call, 0);
            if (folder.rfind("/sys/", 0) == 0 && seen.insert("L" + folder).second) listings.push_back(folder);
        }
    }
    std::FILE* plan = std::fopen(planPath, "w");
    if (plan == nullptr) return 1;
    for (const std::string& file : files) std::fprintf(plan, "F\t%s\n", file.c_str());
    for (const std::string& folder : listings) std::fprintf(plan, "L\t%s\n", folder.c_str());
    unsigned requests = 0;
    for (const std::string& path : nodes) {
        const Plan::Node node = nodePlan(path);
        std::fprintf(plan, "U\t%s\t%d\t%d\t", path.c_str(), node.requests.hubDescriptor ? 1 : 0,
                     node.requests.hubDescriptorKind);
        for (const std::uint8_t index : node.requests.stringIndexes) std::fprintf(plan, "%d,", index);
        std::fprintf(plan, "\n");
        // The usual case: the language list answers, and is asked once.
        const std::size_t strings = node.requests.stringIndexes.size();
        requests += (node.requests.hubDescriptor ? 1u : 0u) + (strings > 0 ? static_cast<unsigned>(strings) + 1 : 0u);
    }
    std::fclose(plan);
    std::printf("%zu files, %zu listings, %zu usbfs nodes, %u control requests (if every language list answers)\n",
                files.size(), listings.size(), nodes.size(), requests);
    return 0;
}

/* --- run: the plan, as cheaply as it can be done --- */

Plan readPlan(const char* planPath) {
    Plan plan;
    std::ifstream in(planPath);
    std::string line;
    std::map<std::string, std::size_t> folderIndex;
    while (std::getline(in, line)) {
        if (line.size() < 3) continue;
        const std::string rest = line.substr(2);
        if (line[0] == 'F') {
            const std::size_t slash = rest.rfind('/');
            const std::string folder = rest.substr(0, slash);
            const auto [entry, added] = folderIndex.emplace(folder, plan.folders.size());
            if (added) plan.folders.push_back({folder, {}});
            plan.folders[entry->second].second.push_back(rest.substr(slash + 1));
        } else if (line[0] == 'L') {
            plan.listings.push_back(rest);
        } else if (line[0] == 'U') {
            Plan::Node node;
            char path[256] = {};
            int hub = 0, kind = 0;
            if (std::sscanf(rest.c_str(), "%255s %d %d", path, &hub, &kind) != 3) continue;
            node.path = path;
            node.requests.hubDescriptor = hub != 0;
            node.requests.hubDescriptorKind = static_cast<std::uint8_t>(kind);
            const std::size_t strings = rest.rfind('\t');
            for (const char* at = rest.c_str() + strings + 1; *at != '\0';) {
                char* end = nullptr;
                const unsigned long index = std::strtoul(at, &end, 10);
                if (end == at) break;
                node.requests.stringIndexes.push_back(static_cast<std::uint8_t>(index));
                at = *end == ',' ? end + 1 : end;
            }
            plan.nodes.push_back(node);
        }
    }
    return plan;
}

void readFiles(const Plan& plan) {
    static char buffer[1 << 16];
    for (const auto& [folder, files] : plan.folders) {
        const int kept = open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        for (const std::string& name : files) {
            const int file = openat(kept, name.c_str(), O_RDONLY | O_CLOEXEC);
            if (file < 0) continue;
            if (read(file, buffer, sizeof buffer) < 0) std::perror(name.c_str());
            close(file);
        }
        if (kept >= 0) close(kept);
    }
    for (const std::string& folder : plan.listings) {
        DIR* listing = opendir(folder.c_str());
        if (listing == nullptr) continue;
        while (readdir(listing) != nullptr) {}
        closedir(listing);
    }
}

void askDevice(const Plan::Node& node) {
    const int file = open(node.path.c_str(), O_RDWR | O_CLOEXEC);
    if (file < 0) return;
    sendPlannedRequests(node.requests, [&](const UsbControlIn& request, std::uint8_t* data) {
        usbdevfs_ctrltransfer transfer{};
        transfer.bRequestType = request.bmRequestType;
        transfer.bRequest = request.bRequest;
        transfer.wValue = request.wValue;
        transfer.wIndex = request.wIndex;
        transfer.wLength = request.wLength;
        transfer.timeout = 1000;
        transfer.data = data;
        return ioctl(file, USBDEVFS_CONTROL, &transfer);
    });
    close(file);
}

int run(const char* planPath, bool overlapped) {
    const Plan plan = readPlan(planPath);
    std::vector<std::thread> devices;
    if (overlapped)
        for (const Plan::Node& node : plan.nodes) devices.emplace_back(askDevice, std::cref(node));
    readFiles(plan);
    if (!overlapped)
        for (const Plan::Node& node : plan.nodes) askDevice(node);
    for (std::thread& device : devices) device.join();
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 4 && std::strcmp(argv[1], "learn") == 0) return learn(argv[2], argv[3]);
    if (argc == 3 && std::strcmp(argv[1], "run") == 0) return run(argv[2], false);
    if (argc == 3 && std::strcmp(argv[1], "overlapped") == 0) return run(argv[2], true);
    std::fprintf(stderr, "usage: floor-reader learn TRACE PLAN | run PLAN | overlapped PLAN\n");
    return 2;
}
