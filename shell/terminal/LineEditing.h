// A line of text edited as a shell edits one: a cursor that moves, text
// inserted at it, and the usual keys to delete a character, a word or the
// rest of the line.
#pragma once

#include <cstddef>
#include <string>

struct EditLine {
    std::wstring text;
    std::size_t cursor;  // 0 to text.size()
};

enum class EditAction {
    none, insert, accept, cancel,
    left, right, home, end,
    deleteBack, deleteForward, killToStart, killToEnd, killWordBack,
};

struct EditKey {
    EditAction action;
    wchar_t character;  // insert only
};

// Applies one key; accept, cancel and none change nothing.
void applyEditKey(EditLine& line, const EditKey& key);
