#include "shell/terminal/FindingMarks.h"

#include <vector>

#include "shell/checks/Findings.h"
#include "shell/details/NodeDetails.h"
#include "shell/terminal/TerminalCommands.h"
#include "shell/terminal/TerminalState.h"
#include "shell/terminal/TreeSearch.h"

namespace {

// The worst finding within each item's subtree, by handle.
struct SubtreeMarks {
    std::uint64_t treeVersion = ~std::uint64_t{0};
    std::uint64_t checks = ~std::uint64_t{0};
    std::vector<FindingMark> own, within;
};

SubtreeMarks marks;

FindingMark markOfNode(std::intptr_t node) {
    if (!nodeHasFinding(node)) return FindingMark::none;
    return worstSeverityOfNode(node) == Severity::problem ? FindingMark::problem : FindingMark::other;
}

FindingMark worse(FindingMark a, FindingMark b) {
    if (a == FindingMark::problem || b == FindingMark::problem) return FindingMark::problem;
    return a == FindingMark::other || b == FindingMark::other ? FindingMark::other : FindingMark::none;
}

// Children come after their parents in the pre-order, so walking it
// backward settles every child before its parent; no recursion, for the
// deepest chains of hubs.
void makeMarks() {
    marks = SubtreeMarks{memoryTree.version, checksGeneration(), {}, {}};
    marks.own.assign(memoryTree.items.size() + 1, FindingMark::none);
    marks.within = marks.own;
    std::vector<TreeItem> order;
    std::vector<TreeItem> pending(memoryTree.topLevel.rbegin(), memoryTree.topLevel.rend());
    while (!pending.empty()) {
        const MemoryTreeItem* item = findMemoryTreeItem(pending.back());
        pending.pop_back();
        if (item == nullptr) continue;
        order.push_back(item->handle);
        pending.insert(pending.end(), item->children.rbegin(), item->children.rend());
    }
    for (auto at = order.rbegin(); at != order.rend(); ++at) {
        const MemoryTreeItem* item = findMemoryTreeItem(*at);
        marks.own[item->handle] = markOfNode(item->param);
        FindingMark worst = marks.own[item->handle];
        for (const TreeItem child : item->children)
            if (child < marks.within.size()) worst = worse(worst, marks.within[child]);
        marks.within[item->handle] = worst;
    }
}

std::wstring asciiText(const std::string& text) { return std::wstring(text.begin(), text.end()); }

std::vector<TreeItem> itemsWithFindings() {
    std::vector<TreeItem> found;
    for (const TreeItem item : itemsInTreeOrder())
        if (nodeHasFinding(findMemoryTreeItem(item)->param)) found.push_back(item);
    return found;
}

// Its ancestors open, the empty ports shown when it is one of them.
void showItem(TreeItem handle) {
    for (MemoryTreeItem* at = findMemoryTreeItem(findMemoryTreeItem(handle)->parent); at != nullptr;
         at = findMemoryTreeItem(at->parent))
        setItemExpanded(*at, true);
    if (isHiddenItem(handle)) terminalState.hideEmptyPorts = false;
    selectItem(handle);
    terminalState.showDetails = true;
    terminalState.reportItem = handle;
    terminalState.reportTop = 0;
}

}  // namespace

FindingMark findingMarkOf(const MemoryTreeItem& item) {
    if (marks.treeVersion != memoryTree.version || marks.checks != checksGeneration()) makeMarks();
    if (item.handle >= marks.own.size()) return FindingMark::none;
    return item.expanded || item.children.empty() ? marks.own[item.handle] : marks.within[item.handle];
}

void showNextFinding(bool backward) {
    waitForChecks();
    const TreeItem found = findItemInTreeOrder(
        memoryTree.selected, backward, [](TreeItem item) { return nodeHasFinding(findMemoryTreeItem(item)->param); });
    if (found == 0) {
        terminalState.status = L"No findings in this scan (README: What Vorlank checks)";
        return;
    }
    showItem(found);
    const std::vector<TreeItem> all = itemsWithFindings();
    std::size_t number = 1;
    while (number <= all.size() && all[number - 1] != found) ++number;
    const std::vector<const Finding*> findings = findingsOfNode(findMemoryTreeItem(found)->param);
    terminalState.status = std::to_wstring(number) + L" of " + std::to_wstring(all.size()) + L" (p, P): " +
                           asciiText(severityName(findings.front()->severity)) + L": " +
                           asciiText(findings.front()->finding);
}

std::wstring findingsStatus() {
    const std::string count = findingsCountText();
    return count.empty() ? std::wstring() : asciiText(count) + L": p shows the next";
}

void checkScanAfterwards() {
    forgetDetailsOfNodes();
    checkNodesOfScan();
}
