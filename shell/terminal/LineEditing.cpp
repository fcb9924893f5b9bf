#include "shell/terminal/LineEditing.h"

#include <algorithm>

namespace {

// Ctrl-W: the blanks before the cursor, then the word before them.
std::size_t wordStartBefore(const EditLine& line) {
    std::size_t at = line.cursor;
    while (at > 0 && line.text[at - 1] == L' ') --at;
    while (at > 0 && line.text[at - 1] != L' ' && line.text[at - 1] != L'/') --at;
    return at;
}

}  // namespace

void applyEditKey(EditLine& line, const EditKey& key) {
    line.cursor = std::min(line.cursor, line.text.size());
    switch (key.action) {
        case EditAction::insert: line.text.insert(line.cursor++, 1, key.character); break;
        case EditAction::left: if (line.cursor > 0) --line.cursor; break;
        case EditAction::right: if (line.cursor < line.text.size()) ++line.cursor; break;
        case EditAction::home: line.cursor = 0; break;
        case EditAction::end: line.cursor = line.text.size(); break;
        case EditAction::deleteBack:
            if (line.cursor > 0) line.text.erase(--line.cursor, 1);
            break;
        case EditAction::deleteForward:
            if (line.cursor < line.text.size()) line.text.erase(line.cursor, 1);
            break;
        case EditAction::killToStart:
            line.text.erase(0, line.cursor);
            line.cursor = 0;
            break;
        case EditAction::killToEnd: line.text.erase(line.cursor); break;
        case EditAction::killWordBack: {
            const std::size_t start = wordStartBefore(line);
            line.text.erase(start, line.cursor - start);
            line.cursor = start;
            break;
        }
        case EditAction::none:
        case EditAction::accept:
        case EditAction::cancel: break;
    }
}
