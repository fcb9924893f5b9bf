#include "shell/terminal/TerminalState.h"

TerminalState terminalState;
