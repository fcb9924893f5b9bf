// What the terminal UI does between its launch and its first screen for a
// machine file of 50,002 nodes (250 hubs of 99 mice, 12.8 MB): reading the
// file into the machine, then the first scan through the recording table
// (kept for S), which makes the node table and every report. Each timed
// part starts from nothing, as the program does, so what the run before
// left is freed outside the timing.
#include <benchmark/benchmark.h>

#include <string>

#include "bench/BenchMachines.h"
#include "platform/recording/RecordingPlatform.h"
#include "platform/simulated/SimulatedMachine.h"
#include "platform/simulated/SimulatedPlatform.h"
#include "shell/ScanCommands.h"

namespace {

constexpr int startHubs = 250;
constexpr int startMicePerHub = 99;

const std::string& startMachineText() {
    static const std::string text = benchMachineJson(startHubs, startMicePerHub);
    return text;
}

void readStartMachine(benchmark::State& state) {
    const std::string& text = startMachineText();
    for (auto _ : state) {
        state.PauseTiming();
        simulatedMachine = SimulatedMachine{};
        state.ResumeTiming();
        std::string message;
        if (!loadSimulatedMachineText(text, "bench machine", &message)) {
            state.SkipWithError(message.c_str());
            return;
        }
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text.size()));
    state.SetLabel(std::to_string(benchMachineNodeCount(startHubs, startMicePerHub)) + " nodes, " +
                   std::to_string(text.size() / 1000) + " kB");
}

// The scan as the terminal runs it first: recorded, with the ID list
// loaded by it, before the checks (which the screen does not wait for).
void firstRecordedScan(benchmark::State& state) {
    std::string message;
    if (!loadSimulatedMachineText(startMachineText(), "bench machine", &message)) {
        state.SkipWithError(message.c_str());
        return;
    }
    for (auto _ : state) {
        state.PauseTiming();
        forgetRun();
        usePlatform(recordingPlatformOver(&simulatedPlatform));  // an empty recording
        state.ResumeTiming();
        runFirstScan();
    }
    forgetRun();
    usePlatform(recordingPlatformOver(&simulatedPlatform));  // the last recording freed
    usePlatform(&simulatedPlatform);
    state.SetLabel(std::to_string(benchMachineNodeCount(startHubs, startMicePerHub)) + " nodes");
}

}  // namespace

BENCHMARK(readStartMachine)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(firstRecordedScan)->Unit(benchmark::kMillisecond)->Iterations(5);
