// Scanning again by itself when a USB device is added or removed, between
// the keys the user presses.
#pragma once

#include <curses.h>

// Not a key: the tree was scanned again after a hot-plug, and is redrawn.
inline constexpr int rescannedKey = KEY_MAX + 1;

// Starts watching the hosted platform's device events (nothing where it has
// none or cannot open them);
// endHotPlugWatch stops it.
void startHotPlugWatch();
void endHotPlugWatch();

// The next key, as getch gives it, or rescannedKey after a rescan that
// events quiet for a short moment asked for.
int nextKey();
