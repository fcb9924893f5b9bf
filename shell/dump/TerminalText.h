// Report and item bytes made safe for a terminal: device bytes may hold
// escape sequences, so no control character reaches the terminal raw.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "shell/dump/DumpFormat.h"

// One line's bytes (no line end inside) as the terminal is to see them:
// C0 controls but TAB, DEL and C1 controls as \xHH, and bytes from 0x80 up
// converted as `bytes` says.
std::string terminalText(const std::string& line, TerminalBytes bytes);

// Bytes of one line as the text dump shows them: for a terminal as
// terminalText makes them, else as they are; a CR or LF inside never ends
// the line either way.
std::string shownInText(std::string_view line, bool forTerminal, TerminalBytes bytes);

// The columns terminalText's result takes (one a character).
std::size_t terminalColumns(const std::string& shown, TerminalBytes bytes);
