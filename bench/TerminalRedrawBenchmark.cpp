// The terminal UI's redraw after a key with a report line of 1 MB (a long
// line of Usb-id.txt) against one of a few bytes: the pane shows the same
// rows, so the redraw must cost the same.
#include <benchmark/benchmark.h>
#include <curses.h>

#include <cstdio>
#include <nlohmann/json.hpp>
#include <string>

#include "bench/BenchMachines.h"
#include "lookup/UsbIdDatabase.h"
#include "platform/common/MemoryTree.h"
#include "platform/simulated/SimulatedPlatform.h"
#include "shell/ScanCommands.h"
#include "shell/terminal/TerminalScreen.h"
#include "shell/terminal/TerminalState.h"

namespace {

// One mouse behind one hub, its vendor named by a line of nameLength letters.
bool loadLongNameMachine(benchmark::State& state, std::size_t nameLength) {
    nlohmann::json machine = nlohmann::json::parse(benchMachineJson(1, 1));
    machine["usbIds"] = "1234  " + std::string(nameLength, 'x') + "\n";
    std::string message;
    if (!loadSimulatedMachineText(machine.dump(), "bench machine", &message)) {
        state.SkipWithError(message.c_str());
        return false;
    }
    usePlatform(&simulatedPlatform);
    forgetUsbIdDatabase();  // each machine's own list, not the one loaded first
    runFirstScan();
    return true;
}

void selectLastNode() {
    memoryTree.selected = memoryTree.items.back().handle;
    terminalState.treeShown = true;
    terminalState.unicodeLines = true;
}

// Every redraw as after a key: the report scrolled one row further each
// time, or (newReport) the report's rows made anew, as when the node has
// just been selected.
void redraw(benchmark::State& state, bool newReport) {
    FILE* const screenOutput = std::fopen("/dev/null", "w");
    SCREEN* const screen = newterm("xterm-256color", screenOutput, stdin);
    if (screen == nullptr || !loadLongNameMachine(state, static_cast<std::size_t>(state.range(0)))) {
        if (screen == nullptr) state.SkipWithError("no terminal description for xterm-256color");
        if (screenOutput != nullptr) std::fclose(screenOutput);
        return;
    }
    set_term(screen);
    resizeterm(40, 120);
    selectLastNode();
    for (auto _ : state) {
        if (newReport) ++terminalState.scanCount;
        drawScreen();
        terminalState.reportTop = (terminalState.reportTop + 1) % 30;
    }
    state.SetLabel(std::to_string(state.range(0)) + "-byte line, " +
                   std::to_string(selectedReportRows(currentLayout()).size()) + " report rows");
    endwin();
    delscreen(screen);
    std::fclose(screenOutput);
}

void redrawAfterScrolling(benchmark::State& state) { redraw(state, false); }
void redrawAfterSelecting(benchmark::State& state) { redraw(state, true); }

BENCHMARK(redrawAfterScrolling)->Arg(16)->Arg(1 << 20)->Unit(benchmark::kMicrosecond);
BENCHMARK(redrawAfterSelecting)->Arg(16)->Arg(1 << 20)->Unit(benchmark::kMicrosecond);

}  // namespace
