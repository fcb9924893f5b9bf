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

namespace {

std::string capability(const char* name) {
    const char* const text = tigetstr(name);
    return text != nullptr && text != reinterpret_cast<const char*>(-1) ? std::string(text) : std::string();
}

}  // namespace

std::string screenLeavingBytes() {
    std::string bytes = capability("rmkx") + capability("sgr0") + capability("cnorm");
    if (!capability("kmous").empty()) bytes += "\033[?1006l\033[?1002l\033[?1000l";
    return bytes + capability("rmcup");
}
