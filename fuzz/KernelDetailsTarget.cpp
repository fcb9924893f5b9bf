// The kernel's details over a hostile tree: a copy of the QEMU capture
// (FuzzTree.h) whose entries the input changes, each record one entry: its
// bytes (a file), or the entry gone, or a link (out of the tree, to itself,
// to nothing, elsewhere in it), a FIFO or an empty folder in its place. Every
// node's details are read through the hosted table as `vorlank-dump --details`
// reads them (readDetailsOfNodes as runFirstScan's follow-up) and the text
// and JSON dumps formed. Never a crash or a hang, nothing outside the tree
// opened, a refused tree refused in words, text for a terminal without a
// control byte but TAB and line feed, and JSON that parses as the plain
// ASCII the dump promises.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <nlohmann/json.hpp>
#include <string>

#include "FuzzInput.h"
#include "FuzzTree.h"
#include "shell/ScanCommands.h"
#include "shell/details/NodeDetails.h"
#include "shell/dump/DumpFormat.h"
#include "support/SimulatedRun.h"

namespace {

[[noreturn]] void fault(const std::string& what) {
    std::fprintf(stderr, "kernel-details: %s\n", what.c_str());
    __builtin_trap();
}

// Where a link put in the entry's place leads: out of the tree to its twin
// (where a scan that follows finds what it looks for, and is seen reading
// it), to itself, to nothing, or elsewhere in the tree.
std::string linkTarget(FuzzInput& in, const std::string& entry) {
    switch (in.byte() % 6) {
        case 0: return fuzzTree.outside + "/" + entry;
        case 1: return fuzzTree.outside + "/" + pickTreeEntry(in.word());
        case 2: {
            // By relative steps, as sysfs's own links go.
            std::string climb;
            for (const char c : entry)
                if (c == '/') climb += "../";
            return climb + "../outside/" + entry;
        }
        case 3: return entry.substr(entry.rfind('/') + 1);  // itself: a loop
        case 4: return "nowhere";
        default: return fuzzTree.root + "/" + pickTreeEntry(in.word());
    }
}

void changeEntry(FuzzInput& in) {
    const std::uint8_t kind = in.byte();
    const std::string& entry = pickTreeEntry(in.word());
    switch (kind % 8) {
        case 0:
        case 1:
        case 2: rewriteTreeFile(entry, in.bytes(in.word() % 1024)); break;
        case 3: replaceTreeEntry(entry, Replacement::nothing); break;
        case 4:
        case 5: replaceTreeEntry(entry, Replacement::link, linkTarget(in, entry)); break;
        case 6: replaceTreeEntry(entry, Replacement::fifo); break;
        default: replaceTreeEntry(entry, Replacement::folder); break;
    }
}

void checkText(const std::string& text) {
    for (const char c : text)
        if ((static_cast<unsigned char>(c) < 0x20 && c != '\t' && c != '\n') || c == 0x7F)
            fault("the text dump for a terminal holds a control byte");
}

void checkJson(const std::string& json) {
    for (const char c : json)
        if (static_cast<unsigned char>(c) >= 0x80) fault("the JSON dump holds a byte that is no ASCII");
    if (!nlohmann::json::accept(json)) fault("the JSON dump does not parse:\n" + json);
}

// The run is forgotten after the dumps, so that an input frees what it allocates.
void readTreeWithDetails() {
    std::string message;
    if (useLinuxTableOverFuzzTree(&message)) {
        runFirstScan([] { readDetailsOfNodes(); });
        checkText(formatDumpText(true, TerminalBytes::utf8, detailsReportOfNode));
        checkJson(formatDumpJson(detailsJsonOfNode));
        forgetDetailsOfNodes();
    } else if (message.empty()) {
        fault("the tree was refused without a word");
    }
    resetRunState();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    makeFuzzTree(readTreeWithDetails);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzInput in{data, size};
    for (int record = 0; record < 6 && in.at < in.size; ++record) changeEntry(in);
    readTreeWithDetails();
    undoTreeChanges();
    std::string opened;
    if (outsideWasRead(&opened)) fault("read outside the tree: " + opened);
    return 0;
}
