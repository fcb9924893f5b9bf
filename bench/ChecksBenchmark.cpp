// What the checks add to a scan as the terminal UI makes them, once a scan
// on the scan's thread: over the real capture (the kernel's details and the
// descriptors of every device read and decoded), and over generated
// simulated machines, which have only the scan's own answers to check.
#include <benchmark/benchmark.h>

#include <string>

#include "bench/BenchMachines.h"
#include "platform/common/MemoryTree.h"
#include "platform/simulated/SimulatedPlatform.h"
#include "shell/ScanCommands.h"
#include "shell/checks/Findings.h"
#include "shell/details/NodeDetails.h"

#ifdef VORLANK_CAPTURE_ROOT
#include "platform/linux/LinuxPlatform.h"
#endif

namespace {

void checkAfterScan() {
    forgetDetailsOfNodes();
    checkNodesOfScan();
}

// What a tree pane showing every node read before the checks: each node's
// details for its speed, after the scan, outside its view.
void readSpeedsAfterScan() {
    forgetDetailsOfNodes();
    for (const MemoryTreeItem& item : memoryTree.items) benchmark::DoNotOptimize(deviceSpeedOfNode(item.param));
}

// Argument 0: the scan alone; 1: with the checks after it, inside its view;
// 2: with every node's details read afterwards for the tree's speeds.
void scanAndCheck(benchmark::State& state) {
    runFirstScan();  // the ID list loads here, outside the timed scans
    const char* const labels[] = {"", ", checked", ", speeds read after it"};
    for (auto _ : state) {
        runRefresh(state.range(0) == 1 ? checkAfterScan : nullptr);
        if (state.range(0) == 2) readSpeedsAfterScan();
    }
    state.SetLabel(std::to_string(memoryTree.items.size()) + " nodes" + labels[state.range(0)]);
}

#ifdef VORLANK_CAPTURE_ROOT
void scanCapture(benchmark::State& state) {
    std::string message;
    if (!prepareLinuxPlatform(VORLANK_CAPTURE_ROOT, &message)) {
        state.SkipWithError(message.c_str());
        return;
    }
    usePlatform(&linuxPlatform);
    useHostedPlatform(&linuxHostedPlatform);
    scanAndCheck(state);
    useHostedPlatform(nullptr);
}
BENCHMARK(scanCapture)->DenseRange(0, 2)->Unit(benchmark::kMicrosecond);
#endif

void scanMachine(benchmark::State& state) {
    std::string message;
    if (!loadSimulatedMachineText(benchMachineJson(50, 99), "bench machine", &message)) {
        state.SkipWithError(message.c_str());
        return;
    }
    usePlatform(&simulatedPlatform);
    scanAndCheck(state);
}
BENCHMARK(scanMachine)->DenseRange(0, 1)->Unit(benchmark::kMicrosecond);

}  // namespace
