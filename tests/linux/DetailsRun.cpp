#include "DetailsRun.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "LinuxTableSupport.h"
#include "shell/ScanCommands.h"
#include "shell/details/NodeDetails.h"
#include "shell/dump/DumpFormat.h"
#include "support/SimulatedRun.h"

using nlohmann::json;

json detailsDump(const std::string& rootDir, void (*betweenScanAndDetails)(), void (*readDetails)()) {
    const std::filesystem::path previous = std::filesystem::current_path();
    HandMadeTree emptyFolder;
    std::filesystem::current_path(emptyFolder.root);
    resetRunState();
    useLinuxTable(rootDir);
    static void (*between)() = nullptr;
    static void (*read)() = nullptr;
    between = betweenScanAndDetails;
    read = readDetails != nullptr ? readDetails : readDetailsOfNodes;
    runFirstScan([] {
        if (between != nullptr) between();
        read();
    });
    std::filesystem::current_path(previous);
    return json::parse(formatDumpJson(detailsJsonOfNode))["nodes"];
}

json detailsAt(const json& nodes, const std::string& kind, const json& where) {
    for (const auto& node : nodes) {
        const json& details = node["details"];
        if (details.value("kind", "") != kind) continue;
        if (details.value(kind == "controller" ? "bus" : "port_path", json()) == where) return details;
    }
    ADD_FAILURE() << "no " << kind << " at " << where.dump();
    return json::object();
}
