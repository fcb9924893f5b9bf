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

// Opens every ancestor, selects the item and scrolls its report (the
// search looks at reports, so the report is shown) to the first row that
// shows the match.
void showFoundItem(TreeItem handle) {
    terminalState.showDetails = false;
    for (MemoryTreeItem* at = findMemoryTreeItem(findMemoryTreeItem(handle)->parent); at != nullptr;
         at = findMemoryTreeItem(at->parent))
        setItemExpanded(*at, true);
    selectItem(handle);
    const MemoryTreeItem* item = findMemoryTreeItem(handle);
    const ScreenLayout layout = currentLayout();
    const std::vector<std::wstring>& rows = reportRowsOf(item->param, layout.reportWidth);
    terminalState.reportItem = handle;
    terminalState.reportTop = 0;
    for (std::size_t i = 0; i < rows.size(); ++i)
        if (!matchesInRow(rows[i], terminalState.searchText).empty()) {
            terminalState.reportTop = static_cast<int>(i);
            break;
        }
}

}  // namespace

void searchFrom(bool backward) {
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
