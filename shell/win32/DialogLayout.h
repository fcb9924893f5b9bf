// Where the dialog and its two controls sit: the window kept inside the
// work area of its monitor, the tree at its template place as far as the
// client area allows, the report display in the rest.
#pragma once

#include <windows.h>

// The window rectangle that fits the work area: unchanged when it lies
// inside it; otherwise shrunk to at most the work area's size and centred
// in it.
RECT fittedWindowRect(const RECT& window, const RECT& workArea);

// Moves and sizes the dialog by fittedWindowRect within the work area of
// the monitor it is on (the nearest one when it is on none).
void fitDialogToWorkArea(HWND dialog);

// The control takes the dialog's font (WM_GETFONT's handle into WM_SETFONT).
void useDialogFont(HWND control, HWND dialog, BOOL redraw);

// The tree at its template place and size, cut to the client area so that
// its last row can always be scrolled into view; the report display right
// of it, following the client area's right and bottom edges.
void layoutDialogControls(HWND dialog);
