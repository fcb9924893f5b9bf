#include "shell/terminal/StatusPrompt.h"

#include <curses.h>

#include <algorithm>
#include <cwchar>
#include <cwctype>

#include "shell/terminal/DisplayText.h"
#include "shell/terminal/TerminalCommands.h"
#include "shell/terminal/TerminalScreen.h"

bool readStatusText(const std::wstring& prompt, std::wstring* text) {
    for (;;) {
        drawScreen(prompt + *text);
        curs_set(1);
        move(LINES - 1, std::min(COLS - 1, displayWidth(prompt) + displayWidth(*text)));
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

bool confirmed(const std::wstring& question) {
    for (;;) {
        drawScreen(question);
        wint_t key = 0;
        const int kind = get_wch(&key);
        if (kind == ERR) return false;
        if (kind == KEY_CODE_YES) continue;
        if (key == controlC) endAtOnce();
        if (key == 'y' || key == 'Y') return true;
        if (key == 'n' || key == 'N' || key == escapeKey) return false;
    }
}
