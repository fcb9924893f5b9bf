// Whether the terminal TERM names can draw a screen at all.
#pragma once

#include <string>

// False for a terminal that cannot move the cursor (TERM=dumb and the
// like, which ncurses loads yet cannot place anything with) or that
// terminfo does not know.
bool canPositionCursor(int outputFd);

// After the screen has started: the bytes that give the terminal back as
// endwin would (keypad and mouse reports off, attributes and cursor normal,
// the shell's screen back), for an end that cannot wait for the library.
std::string screenLeavingBytes();
