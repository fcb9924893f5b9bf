// Whether the terminal TERM names can draw a screen at all.
#pragma once

// False for a terminal that cannot move the cursor (TERM=dumb and the
// like, which ncurses loads yet cannot place anything with) or that
// terminfo does not know.
bool canPositionCursor(int outputFd);
