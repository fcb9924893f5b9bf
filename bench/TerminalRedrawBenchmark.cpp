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
#include "shell/terminal/TreeRows.h"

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

// A machine of that many nodes (100, 10,002, 50,002: hubs of mice).
bool loadMachineOfNodes(benchmark::State& state, int nodes) {
    const int hubs = nodes <= 100 ? 1 : nodes / 200;
    const int mice = nodes <= 100 ? 48 : 99;
    std::string message;
    if (!loadSimulatedMachineText(benchMachineJson(hubs, mice), "bench machine", &message)) {
        state.SkipWithError(message.c_str());
        return false;
    }
    usePlatform(&simulatedPlatform);
    forgetRun();
    memoryTreeDeleteAll();
    runFirstScan();
    return true;
}

// A Down key as the tree pane has the focus: the next row selected, the
// screen drawn. What it costs must not grow with the tree, only with the
// rows on the screen.
void downKey(benchmark::State& state) {
    FILE* const screenOutput = std::fopen("/dev/null", "w");
    SCREEN* const screen = newterm("xterm-256color", screenOutput, stdin);
    if (screen == nullptr || !loadMachineOfNodes(state, static_cast<int>(state.range(0)))) {
        if (screen == nullptr) state.SkipWithError("no terminal description for xterm-256color");
        if (screenOutput != nullptr) std::fclose(screenOutput);
        return;
    }
    set_term(screen);
    resizeterm(40, 120);
    terminalState = TerminalState{};
    terminalState.treeShown = true;
    terminalState.unicodeLines = true;
    platform->treeSelect(memoryTree.topLevel.front());
    drawScreen();  // the rows' order is made once, as after a scan
    const std::size_t rows = shownRowCount(false);
    for (auto _ : state) {
        const int at = shownRowIndex(memoryTree.selected, false);
        const std::size_t next = static_cast<std::size_t>(at + 1) < rows ? static_cast<std::size_t>(at + 1) : 0;
        platform->treeSelect(shownRowItem(next, false));
        drawScreen();
    }
    state.SetLabel(std::to_string(memoryTree.items.size()) + " nodes");
    endwin();
    delscreen(screen);
    std::fclose(screenOutput);
}

BENCHMARK(downKey)->Arg(100)->Arg(10000)->Arg(50000)->Unit(benchmark::kMicrosecond);

}  // namespace
