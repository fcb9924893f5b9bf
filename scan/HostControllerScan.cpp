#include "scan/HostControllerScan.h"

#include "model/NodeTable.h"
#include "scan/ScanState.h"

TreeItem portParentItem = 0;
TreeItem portItem = 0;

// Placeholder until the controller walk lands: the root alone.
void scanUsbTree() {
    currentNode = 0;
    nodeItem(0) = insertTreeItem(0, "Computer", 0, 0, 0);
    nodeReport(0) = "Vorlank\r\n\r\nPress ENTER to refresh";
}

void scanHostController(DeviceHandle) {}
