#include "shell/terminal/SaveCommands.h"

#include <string>

#include "platform/common/MemoryTree.h"
#include "shell/CaptureCommands.h"
#include "shell/SaveFile.h"
#include "shell/checks/ChecksText.h"
#include "shell/details/NodeDetails.h"
#include "shell/dump/DumpFormat.h"
#include "shell/terminal/SaveNames.h"
#include "shell/terminal/StatusPrompt.h"
#include "shell/terminal/TerminalCommands.h"
#include "shell/terminal/TerminalState.h"

namespace {

// The proposal (in the current directory) to edit; an existing file is
// replaced only when the user says so. What went wrong shows on the status
// row; the tree and its reports stay, so the user may try again.
void saveAs(const std::wstring& what, const std::string& proposal, const std::string& bytes) {
    std::wstring name = wideText(proposal);
    if (!readStatusText(L"Save " + what + L" as (ESC: cancel): ", &name)) {
        terminalState.status = L"Not saved";
        return;
    }
    const std::string path = localeBytes(name);
    if (fileExists(path) && !confirmed(name + L" exists. Replace it? (y/n)")) {
        terminalState.status = L"Not saved: " + name + L" is kept as it was";
        return;
    }
    std::string reason;
    if (!saveFile(path, bytes, &reason)) {
        terminalState.status = L"Cannot save " + name + L": " + wideText(reason);
        return;
    }
    terminalState.status = L"Saved " + what + L" as " + name;
}

// The item's line, then the details as the pane shows them, in the dump's
// text form with their labels lined up.
std::string detailsText(const MemoryTreeItem& item) {
    return formatItemAdditionText(item.handle, checksAndDetailsReportOfNode);
}

}  // namespace

void saveShownText() {
    waitForChecks();
    const MemoryTreeItem* item = findMemoryTreeItem(memoryTree.selected);
    if (item == nullptr) return;
    const std::string stem = "vorlank-node-" + std::to_string(item->param);
    if (terminalState.showDetails && nodeDetailsAvailable())
        saveAs(L"the details", freeFileName(stem + "-details", ".txt"), detailsText(*item));
    else
        saveAs(L"the report", freeFileName(stem, ".txt"), formatItemText(item->handle));
}

// The lines of the ID list that the scan used go in, so that the names come
// out the same where the list is missing.
void saveCapture() {
    waitForChecks();  // the capture holds the details the checks read
    saveAs(L"the capture (it holds serial numbers)", freeFileName("vorlank-capture", ".json"),
           captureOfScan(false, true).machineJson);
}
