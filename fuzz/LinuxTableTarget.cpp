// The Linux table over a copy of the QEMU capture (FuzzTree.h) whose files
// take the input's bytes: each record of the input picks a file (most often
// one that a scan opens; the PCI and USB ID lists among them) and gives its
// new bytes. The whole scan runs over it, then every file is put back. The
// input's last byte chooses (bit 0) whether the checks follow, reading
// every node's details and descriptors from the same bytes: they cost twice
// the scan, and the kernel-details target reads those files on its own.
#include <cstddef>
#include <cstdint>
#include <string>

#include "FuzzInput.h"
#include "FuzzTree.h"
#include "shell/ScanCommands.h"
#include "shell/checks/ChecksText.h"
#include "shell/checks/Findings.h"
#include "shell/details/NodeDetails.h"
#include "support/SimulatedRun.h"

namespace {

// The dump's formatting has targets of its own. The run is forgotten after
// the scan, so that an input frees what it allocates.
void scanTree(bool checked) {
    std::string message;
    if (useLinuxTableOverFuzzTree(&message)) {
        if (checked) {
            runFirstScan([] {
                forgetDetailsOfNodes();
                checkNodesOfScan();
            });
            problemsJson();
        } else {
            runFirstScan();
        }
    }
    resetRunState();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    makeFuzzTree([] { scanTree(true); });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzInput in{data, size};
    for (int record = 0; record < 4 && in.at < in.size; ++record) {
        const std::string& file = pickTreeFile(in.word());
        rewriteTreeFile(file, in.bytes(in.word() % 1024));
    }
    scanTree(size > 0 && (data[size - 1] & 1) != 0);
    undoTreeChanges();
    return 0;
}
