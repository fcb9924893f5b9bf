// Questions on the status row: a text to type or edit, and a yes or no.
#pragma once

#include <string>

// prompt, then *text to edit; true with the text after ENTER (not when it
// is empty), false after ESC, which closes the prompt only.
bool readStatusText(const std::wstring& prompt, std::wstring* text);

// y or n after the question; ESC says no.
bool confirmed(const std::wstring& question);
