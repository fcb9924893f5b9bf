// Report and item bytes made safe for a terminal: device bytes may hold
// escape sequences, so no control character reaches the terminal raw.
#pragma once

#include <cstddef>
#include <string>

#include "shell/dump/DumpFormat.h"

// One line's bytes (no line end inside) as the terminal is to see them:
// C0 controls but TAB, DEL and C1 controls as \xHH, and bytes from 0x80 up
// converted as `bytes` says.
std::string terminalText(const std::string& line, TerminalBytes bytes);

// The columns terminalText's result takes (one a character).
std::size_t terminalColumns(const std::string& shown, TerminalBytes bytes);
