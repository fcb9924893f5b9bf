// The help over the panes: every key of the terminal UI, as ? and F1 show it.
#pragma once

// Draws it in a box in the middle of the screen.
void drawHelp();
