#include "shell/terminal/SearchCommands.h"

#include <curses.h>

#include <algorithm>
#include <cwchar>
#include <cwctype>
#include <string>
#include <vector>

#include "platform/common/MemoryTree.h"
#include "shell/terminal/TerminalCommands.h"
#include "shell/terminal/TerminalScreen.h"
#include "shell/terminal/TerminalState.h"
#include "shell/terminal/TreeSearch.h"

namespace {

// The prompt on the status row; true with the text after ENTER, false
// after ESC (which closes the prompt only).
bool readSearchText(std::wstring* text) {
    text->clear();
    for (;;) {
        drawScreen(L"/" + *text);
        curs_set(1);
        move(LINES - 1, std::min(COLS - 1, 1 + displayWidth(*text)));
        refresh();
        wint_t key = 0;
        const int kind = get_wch(&key);
        curs_set(0);
        if (kind == ERR) return false;
        if (kind == KEY_CODE_YES) {
            if (key == KEY_ENTER) return !text->empty();
            if (key == KEY_BACKSPACE && !text->empty()) text->pop_back();
            continue;
        }
        if (key == controlC) endAtOnce();
        if (key == escapeKey) return false;
        if (key == '\r' || key == '\n') return !text->empty();
        if ((key == 127 || key == 8) && !text->empty()) text->pop_back();
        // Only what shows as itself: no controls, nothing of width 0.
        if (key >= 0x20 && key != 127 && iswprint(key) && wcwidth(static_cast<wchar_t>(key)) > 0)
            text->push_back(static_cast<wchar_t>(key));
    }
}

// Opens every ancestor, selects the item and scrolls its report to the
// first row that shows the match.
void showFoundItem(TreeItem handle) {
    for (MemoryTreeItem* at = findMemoryTreeItem(findMemoryTreeItem(handle)->parent); at != nullptr;
         at = findMemoryTreeItem(at->parent))
        at->expanded = true;
    selectItem(handle);
    const MemoryTreeItem* item = findMemoryTreeItem(handle);
    const ScreenLayout layout = currentLayout(shownTreeRows());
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
    if (!readSearchText(&text)) return;
    terminalState.searchText = text;
    searchFrom(false);
}
