// The search keys: / opens the prompt on the status row, n and N go on.
#pragma once

// Reads the text; ENTER searches forward from the selection, ESC closes the
// prompt only.
void startSearch();

// The next (backward: the previous) match of the last search; the status
// row says what happened.
void searchFrom(bool backward);
