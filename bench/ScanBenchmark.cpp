// One whole scan of simulated machines of about 10 to 10,000 nodes; the
// time per node must not grow with the machine.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "bench/BenchMachines.h"
#include "platform/simulated/SimulatedPlatform.h"
#include "shell/ScanCommands.h"

namespace {

// Hubs and mice per hub for each size: 2 + hubs * (2 + 2 * mice) nodes.
struct MachineSize {
    int hubCount;
    int devicesPerHub;
};
constexpr MachineSize machineSizes[] = {{1, 3}, {1, 48}, {5, 99}, {50, 99}};

bool loadBenchMachine(benchmark::State& state, const MachineSize& size) {
    std::string message;
    if (!loadSimulatedMachineText(benchMachineJson(size.hubCount, size.devicesPerHub), "bench machine", &message)) {
        state.SkipWithError(message.c_str());
        return false;
    }
    usePlatform(&simulatedPlatform);
    runFirstScan();  // the ID list loads here, outside the timed scans
    return true;
}

void reportPerNode(benchmark::State& state, const MachineSize& size) {
    const int nodes = benchMachineNodeCount(size.hubCount, size.devicesPerHub);
    state.SetLabel(std::to_string(nodes) + " nodes");
    state.SetItemsProcessed(state.iterations() * nodes);
    state.counters["time/node"] =
        benchmark::Counter(nodes, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// Scans back to back: a small machine's reports and answers stay in the
// caches from one scan to the next, a large one's do not.
void scanWholeMachine(benchmark::State& state) {
    const MachineSize size = machineSizes[state.range(0)];
    if (!loadBenchMachine(state, size)) return;
    for (auto _ : state) runRefresh();
    reportPerNode(state, size);
}

// Every scan starts with caches that hold nothing of the machine, as a scan
// does when the user presses ENTER after a while: machines of every size
// then pay the same way for their memory.
void scanWholeMachineColdCaches(benchmark::State& state) {
    const MachineSize size = machineSizes[state.range(0)];
    if (!loadBenchMachine(state, size)) return;
    std::vector<char> cacheFlush(64 << 20);
    for (auto _ : state) {
        state.PauseTiming();
        for (std::size_t i = 0; i < cacheFlush.size(); i += 64) cacheFlush[i] = static_cast<char>(cacheFlush[i] + 1);
        benchmark::DoNotOptimize(cacheFlush.data());
        state.ResumeTiming();
        runRefresh();
    }
    reportPerNode(state, size);
}

}  // namespace

BENCHMARK(scanWholeMachine)->DenseRange(0, 3)->Unit(benchmark::kMicrosecond);
// A fixed count: the untimed flush would otherwise run for every one of the
// many iterations a small machine needs.
BENCHMARK(scanWholeMachineColdCaches)->DenseRange(0, 3)->Iterations(100)->Unit(benchmark::kMicrosecond);
