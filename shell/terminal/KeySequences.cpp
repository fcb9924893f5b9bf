#include "shell/terminal/KeySequences.h"

#include <curses.h>

#include <string>

#include "shell/terminal/TerminalCommands.h"

namespace {

// A sequence longer than this is no key: the rest is dropped.
constexpr std::size_t longestSequence = 32;

// CSI (ESC [): parameters and intermediates, then a final byte from 0x40.
bool endsControlSequence(int byte) { return byte >= 0x40 && byte <= 0x7E; }

int keyOfTildeSequence(const std::string& parameters) {
    const std::string first = parameters.substr(0, parameters.find(';'));
    if (first == "1" || first == "7") return KEY_HOME;
    if (first == "4" || first == "8") return KEY_END;
    if (first == "5") return KEY_PPAGE;
    if (first == "6") return KEY_NPAGE;
    if (first == "3") return KEY_DC;
    if (first == "11") return KEY_F(1);
    return ignoredKey;
}

// Arrows, Home and End with or without modifiers (ESC [1;5A is Ctrl-Up).
int keyOfFinalByte(int final) {
    switch (final) {
        case 'A': return KEY_UP;
        case 'B': return KEY_DOWN;
        case 'C': return KEY_RIGHT;
        case 'D': return KEY_LEFT;
        case 'H': return KEY_HOME;
        case 'F': return KEY_END;
        default: return ignoredKey;
    }
}

int keyOfControlSequence(const std::vector<int>& bytes) {
    // bytes[0] is '['; a mouse report (ESC [ M b x y, ESC [ < ... M) is no key.
    if (bytes.size() < 2 || bytes[1] == 'M' || bytes[1] == '<') return ignoredKey;
    std::string parameters;
    for (std::size_t i = 1; i < bytes.size(); ++i) {
        if (!endsControlSequence(bytes[i])) {
            parameters += static_cast<char>(bytes[i]);
            continue;
        }
        if (i + 1 != bytes.size()) return ignoredKey;  // more followed: two sequences at once
        if (bytes[i] == '~') return keyOfTildeSequence(parameters);
        return keyOfFinalByte(bytes[i]);
    }
    return ignoredKey;  // cut short
}

// SS3 (ESC O): one byte, as keypad and application-mode cursor keys send it.
int keyOfSingleShift(const std::vector<int>& bytes) {
    if (bytes.size() != 2) return ignoredKey;
    switch (bytes[1]) {
        case 'M': return '\r';  // keypad Enter
        case 'P': return KEY_F(1);
        default: return keyOfFinalByte(bytes[1]);
    }
}

bool isWholeSequence(const std::vector<int>& bytes) {
    if (bytes.empty()) return false;
    if (bytes[0] == 'O') return bytes.size() >= 2;
    if (bytes[0] != '[') return true;  // Alt and one key
    if (bytes.size() >= 2 && bytes[1] == 'M') return bytes.size() >= 5;  // X10 mouse: three raw bytes
    return bytes.size() >= 2 && endsControlSequence(bytes.back());
}

}  // namespace

int keyOfEscapeSequence(const std::vector<int>& bytes) {
    if (bytes.empty()) return escapeKey;
    if (bytes[0] == '[') return keyOfControlSequence(bytes);
    if (bytes[0] == 'O') return keyOfSingleShift(bytes);
    return ignoredKey;  // Alt with a key, or a key ncurses knew after an ESC
}

int keyAfterEscape() {
    std::vector<int> bytes;
    nodelay(stdscr, TRUE);
    while (bytes.size() < longestSequence && !isWholeSequence(bytes)) {
        const int byte = getch();
        if (byte == ERR) break;
        bytes.push_back(byte);
    }
    // A flood is drained, so that its tail is not read as keys.
    if (bytes.size() == longestSequence)
        while (getch() != ERR) {
        }
    nodelay(stdscr, FALSE);
    return keyOfEscapeSequence(bytes);
}
