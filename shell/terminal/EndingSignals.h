// A signal that ends the program (SIGTERM, SIGHUP, SIGINT, SIGQUIT: a kill,
// a closed ssh session or terminal window) must not leave the terminal raw
// on the program's screen: the handler puts the shell's modes back and
// leaves the screen, then ends with the usual status 128 + the signal.
#pragma once

#include <string>

// Before the screen is started: the terminal's modes as the shell has them,
// and the handlers from now on.
void restoreTerminalOnEndingSignals(int terminalFd);

// While the screen is the program's: the bytes that leave it (keypad and
// mouse modes off, the cursor shown, the normal screen back); empty when
// the screen is the shell's again.
void setScreenLeavingBytes(const std::string& bytes);

// The terminal's modes back as the shell had them, the screen left: what
// the handler does, for an end that cannot wait for the curses library.
void leaveTerminalNow();
