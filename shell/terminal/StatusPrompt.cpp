#include "shell/terminal/StatusPrompt.h"

#include <curses.h>

#include <algorithm>
#include <cwchar>
#include <cwctype>

#include "shell/terminal/DisplayText.h"
#include "shell/terminal/KeySequences.h"
#include "shell/terminal/LineEditing.h"
#include "shell/terminal/TerminalCommands.h"
#include "shell/terminal/TerminalScreen.h"

namespace {

// One key of the prompt, as a line editor key: a character, or a control.
EditKey editKeyOf(int kind, wint_t key) {
    if (kind == KEY_CODE_YES) {
        switch (key) {
            case KEY_ENTER: return {EditAction::accept, 0};
            case KEY_BACKSPACE: return {EditAction::deleteBack, 0};
            case KEY_DC: return {EditAction::deleteForward, 0};
            case KEY_LEFT: return {EditAction::left, 0};
            case KEY_RIGHT: return {EditAction::right, 0};
            case KEY_HOME: return {EditAction::home, 0};
            case KEY_END: return {EditAction::end, 0};
            default: return {EditAction::none, 0};
        }
    }
    if (key == escapeKey) {  // ESC itself, or a sequence the terminal description does not name
        const int decoded = keyAfterEscape();
        if (decoded == escapeKey) return {EditAction::cancel, 0};
        if (decoded == '\r') return {EditAction::accept, 0};
        if (decoded >= KEY_MIN) return editKeyOf(KEY_CODE_YES, static_cast<wint_t>(decoded));
        return {EditAction::none, 0};
    }
    switch (key) {
        case '\r': case '\n': return {EditAction::accept, 0};
        case 127: case 8: return {EditAction::deleteBack, 0};
        case 1: return {EditAction::home, 0};      // Ctrl-A
        case 5: return {EditAction::end, 0};       // Ctrl-E
        case 2: return {EditAction::left, 0};      // Ctrl-B
        case 6: return {EditAction::right, 0};     // Ctrl-F
        case 4: return {EditAction::deleteForward, 0};  // Ctrl-D
        case 21: return {EditAction::killToStart, 0};   // Ctrl-U
        case 11: return {EditAction::killToEnd, 0};     // Ctrl-K
        case 23: return {EditAction::killWordBack, 0};  // Ctrl-W
        default: break;
    }
    // Only what shows as itself: no controls, nothing of width 0.
    if (key >= 0x20 && key != 127 && iswprint(key) && wcwidth(static_cast<wchar_t>(key)) > 0)
        return {EditAction::insert, static_cast<wchar_t>(key)};
    return {EditAction::none, 0};
}

}  // namespace

bool readStatusText(const std::wstring& prompt, std::wstring* text) {
    EditLine line{*text, text->size()};
    for (;;) {
        drawScreen(prompt + line.text);
        curs_set(1);
        const int cursorColumn = displayWidth(prompt) + displayWidth(line.text.substr(0, line.cursor));
        move(LINES - 1, std::min(COLS - 1, cursorColumn));
        refresh();
        wint_t key = 0;
        const int kind = get_wch(&key);
        curs_set(0);
        if (kind == ERR) return false;
        if (kind == OK && key == controlC) endAtOnce();
        const EditKey edit = editKeyOf(kind, key);
        if (edit.action == EditAction::cancel) return false;
        if (edit.action == EditAction::accept) {
            *text = line.text;
            return !text->empty();
        }
        applyEditKey(line, edit);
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
        if (key == escapeKey && keyAfterEscape() != escapeKey) continue;  // a sequence, not ESC
        if (key == 'y' || key == 'Y') return true;
        if (key == 'n' || key == 'N' || key == escapeKey) return false;
    }
}
