#include "shell/ScanCommands.h"

#include "model/NodeTable.h"
#include "scan/HostControllerScan.h"
#include "scan/ScanState.h"

namespace {

void scanAndSelectRoot() {
    scanUsbTree();
    platform->treeSelect(nodeItem(0));
}

}  // namespace

void runFirstScan() {
    createNodeTable();
    scanAndSelectRoot();
}

void runRefresh() {
    platform->treeDeleteAll();
    emptyNodeReports();
    currentNode = 0;
    portParentItem = 0;
    portItem = 0;
    scanAndSelectRoot();
}

const std::string& reportOfNode(std::intptr_t node) {
    static const std::string none;
    if (node < 0 || node >= nodeCount()) return none;
    return nodeReport(static_cast<std::int32_t>(node));
}

const NodePlace& placeOfNode(std::intptr_t node) {
    static const NodePlace none;
    if (node < 0 || node >= nodeCount()) return none;
    return nodePlace(static_cast<std::int32_t>(node));
}
