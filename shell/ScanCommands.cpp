#include "shell/ScanCommands.h"

#include "lookup/UsbIdDatabase.h"
#include "model/NodeTable.h"
#include "platform/HostedPlatform.h"
#include "platform/common/IdListRead.h"
#include "platform/common/MessageLog.h"
#include "scan/HostControllerScan.h"
#include "scan/ScanState.h"

namespace {

// The scan's requests stay exactly those of a bare scan: the hosted
// platform's begin and end only frame them.
void scanAndSelectRoot(AfterScan afterScan) {
    useMissingIdListNote(hostedPlatform != nullptr ? hostedPlatform->missingIdListNote() : std::string());
    if (hostedPlatform != nullptr) hostedPlatform->scanBegins();
    scanUsbTree();
    platform->treeSelect(nodeItem(0));
    if (afterScan != nullptr) afterScan();
    if (hostedPlatform != nullptr) hostedPlatform->scanEnds();
}

}  // namespace

void runFirstScan(AfterScan afterScan) {
    createNodeTable();
    scanAndSelectRoot(afterScan);
}

void runRefresh(AfterScan afterScan) {
    forgetScan();
    scanAndSelectRoot(afterScan);
}

void forgetScan() {
    if (platform != nullptr) platform->treeDeleteAll();
    emptyNodeReports();
    currentNode = 0;
    portParentItem = 0;
    portItem = 0;
}

void forgetRun() {
    forgetScan();
    createNodeTable();
    shownMessages.clear();
    forgetUsbIdDatabase();
    usbIdListRead.clear();
}

std::string usbIdListInUse() { return usbIdListLoaded() ? usbIdListRead : std::string(); }

const std::string& reportOfNode(std::intptr_t node) {
    static const std::string none;
    if (node < 0 || node >= nodeCount()) return none;
    return nodeReport(static_cast<std::int32_t>(node));
}

const std::vector<ReportLineSpan>& reportLineSpansOfNode(std::intptr_t node) {
    static const std::vector<ReportLineSpan> none;
    if (node < 0 || node >= nodeCount()) return none;
    return nodeReportLineSpans(static_cast<std::int32_t>(node));
}

const NodePlace& placeOfNode(std::intptr_t node) {
    static const NodePlace none;
    if (node < 0 || node >= nodeCount()) return none;
    return nodePlace(static_cast<std::int32_t>(node));
}
