#include "shell/terminal/TerminalCapability.h"

// term.h defines macros such as `columns` and `lines`: it stays in this file.
#include <curses.h>
#include <term.h>

bool canPositionCursor(int outputFd) {
    int fault = 0;
    if (setupterm(nullptr, outputFd, &fault) != OK) return false;
    const char* const move = tigetstr("cup");
    const bool can = move != nullptr && move != reinterpret_cast<const char*>(-1);
    del_curterm(cur_term);
    cur_term = nullptr;
    return can;
}
