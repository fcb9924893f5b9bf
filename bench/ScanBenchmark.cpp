// One whole scan of simulated machines of about 10 to 10,000 nodes; the
// time per node must not grow with the machine.
#include <benchmark/benchmark.h>

#include <string>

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

void scanWholeMachine(benchmark::State& state) {
    const MachineSize size = machineSizes[state.range(0)];
    std::string message;
    if (!loadSimulatedMachineText(benchMachineJson(size.hubCount, size.devicesPerHub), "bench machine", &message)) {
        state.SkipWithError(message.c_str());
        return;
    }
    usePlatform(&simulatedPlatform);
    runFirstScan();  // the ID list loads here, outside the timed scans

    for (auto _ : state) runRefresh();

    const int nodes = benchMachineNodeCount(size.hubCount, size.devicesPerHub);
    state.SetLabel(std::to_string(nodes) + " nodes");
    state.SetItemsProcessed(state.iterations() * nodes);
    state.counters["time/node"] =
        benchmark::Counter(nodes, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

}  // namespace

BENCHMARK(scanWholeMachine)->DenseRange(0, 3)->Unit(benchmark::kMicrosecond);
