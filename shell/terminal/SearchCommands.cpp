#include "shell/terminal/SearchCommands.h"

#include <curses.h>

#include <algorithm>
#include <cwchar>
#include <cwctype>
#include <string>
#include <vector>

#include "platform/common/MemoryTree.h"
#include "shell/terminal/StatusPrompt.h"
#include "shell/terminal/TerminalCommands.h"
#include "shell/terminal/TerminalScreen.h"
#include "shell/terminal/TerminalState.h"
#include "shell/terminal/TreeSearch.h"

namespace {

// The first row of the pane (report or details) that shows the match, or -1.
int firstMatchingRow(std::intptr_t node, int width) {
    const std::vector<std::wstring>& rows = reportRowsOf(node, width);
    for (std::size_t i = 0; i < rows.size(); ++i)
        if (!matchesInRow(rows[i], terminalState.searchText).empty()) return static_cast<int>(i);
    return -1;
}

// Opens every ancestor, selects the item and shows the pane that holds the
// match (the report, else the kernel's details) from its first row with it.
void showFoundItem(TreeItem handle) {
    for (MemoryTreeItem* at = findMemoryTreeItem(findMemoryTreeItem(handle)->parent); at != nullptr;
         at = findMemoryTreeItem(at->parent))
        setItemExpanded(*at, true);
    selectItem(handle);
    const MemoryTreeItem* item = findMemoryTreeItem(handle);
    const int width = currentLayout().reportWidth;
    terminalState.showDetails = false;
    int row = firstMatchingRow(item->param, width);
    if (row < 0) {
        terminalState.showDetails = true;
        row = firstMatchingRow(item->param, width);
        if (row < 0) terminalState.showDetails = false;  // the item's text or IDs matched
    }
    terminalState.reportItem = handle;
    terminalState.reportTop = std::max(row, 0);
}

}  // namespace

void searchFrom(bool backward) {
    waitForChecks();  // the details and findings are searched too
    const std::wstring& text = terminalState.searchText;
    if (text.empty()) {
        terminalState.status = L"No search yet: / starts one";
        return;
    }
    const TreeItem found = findMatchingItem(memoryTree.selected, backward, text, terminalState.encoding, isHiddenItem);
    if (found == 0) {
        terminalState.status = L"Not found: " + text;
        return;
    }
    showFoundItem(found);
    terminalState.status = L"Found: " + text + L"  (n: next, N: previous)";
}

void startSearch() {
    std::wstring text;
    if (!readStatusText(L"/", &text)) return;
    terminalState.searchText = text;
    searchFrom(false);
}
