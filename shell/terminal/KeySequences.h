// Escape sequences that the terminal description does not name.
//
// ncurses turns the sequences of its terminfo entry into keys; any other
// sequence (Home and End as PuTTY-style terminals send them, keypad Enter
// under tmux's TERM, Alt with a letter, a mouse report the entry does not
// name) reaches the program as ESC and its bytes. An ESC followed at once
// by more bytes is such a sequence, never the ESC key: it is read whole
// and becomes the key it stands for, or no key at all.
#pragma once

#include <vector>

// Returned for a sequence that stands for no key the program uses.
inline constexpr int ignoredKey = -2;

// The key for the bytes that followed an ESC (empty: the ESC key itself).
int keyOfEscapeSequence(const std::vector<int>& bytes);

// After ncurses gave ESC: reads what is already waiting, without waiting
// for more, and returns keyOfEscapeSequence of it.
int keyAfterEscape();
