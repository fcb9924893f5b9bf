// The program's one window: a dialog holding the tree view and the report
// display, run modally on the program's only thread.
#pragma once

#include <windows.h>

#include <commctrl.h>

// The dialog's message handler. Returns 0 for every message so that the
// dialog's default processing always runs as well.
INT_PTR CALLBACK mainDialogCallback(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

// Start-up steps 4 to 6: the dialog created hidden and titled, the class
// icon, the tree view in treeWindow with nodeImages attached, and the
// report display. Null when the dialog cannot be created.
HWND createMainDialog(HINSTANCE instance, HIMAGELIST nodeImages);

// Hands the callback WM_INITDIALOG now that the tree view exists: the
// first scan fills the tree and selects the root.
void initialiseMainDialog(HWND dialog);

// The modal loop: every message through IsDialogMessageW, until the dialog
// window has been destroyed (or WM_QUIT arrives).
void runMainDialogLoop(HWND dialog);

// The whole program: start-up, the dialog, and the image list destroyed at
// the end. Returns the process's exit status.
int runVorlank(HINSTANCE instance);
