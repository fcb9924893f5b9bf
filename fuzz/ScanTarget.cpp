// The whole scan over a simulated machine made from the input
// (FuzzMachine.h), then the dump and, for some inputs, a rescan: the
// input's last byte chooses the JSON dump or the text one (bit 0), whether
// the refresh follows (bit 1) and whether the checks' list is formed (bit 2),
// so that every input pays for one dump and most for one scan, and the corpus
// still reaches all of them.
#include <cstddef>
#include <cstdint>

#include "FuzzMachine.h"
#include "platform/simulated/SimulatedPlatform.h"
#include "shell/ScanCommands.h"
#include "shell/checks/ChecksText.h"
#include "shell/checks/Findings.h"
#include "shell/dump/DumpFormat.h"
#include "support/SimulatedRun.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    resetRunState();
    if (loadMachineOfInput(data, size)) {
        const std::uint8_t choice = size > 0 ? data[size - 1] : 0;
        usePlatform(&simulatedPlatform);
        runFirstScan(checkNodesOfScan);
        if ((choice & 4) != 0) problemsJson();
        if ((choice & 1) != 0)
            formatDumpText(true, TerminalBytes::windows1252ToUtf8);
        else
            formatDumpJson();
        if ((choice & 2) != 0) runRefresh();
    }
    releaseRunOfInput();
    return 0;
}
