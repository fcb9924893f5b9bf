// What the terminal UI makes of its input: escape sequences the terminal
// description does not name, the prompt's line editing, and when a
// hot-plug rescan is due.
#include <curses.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "shell/terminal/KeySequences.h"
#include "shell/terminal/LineEditing.h"
#include "shell/terminal/RescanTimer.h"
#include "shell/terminal/TerminalCommands.h"

namespace {

std::vector<int> bytesOf(const std::string& text) { return std::vector<int>(text.begin(), text.end()); }

// Home and End in every form terminals send, keypad Enter, and nothing
// that is no key the program uses ends it or moves it.
TEST(KeySequences, UnnamedSequencesAreTheirKeyOrNothing) {
    struct Case {
        const char* afterEscape;
        int key;
    };
    const Case cases[] = {
        {"", escapeKey},
        {"[1~", KEY_HOME}, {"[7~", KEY_HOME}, {"[H", KEY_HOME}, {"OH", KEY_HOME}, {"[1;5H", KEY_HOME},
        {"[4~", KEY_END}, {"[8~", KEY_END}, {"[F", KEY_END}, {"OF", KEY_END},
        {"[5~", KEY_PPAGE}, {"[6~", KEY_NPAGE}, {"[3~", KEY_DC},
        {"OM", '\r'}, {"OP", KEY_F(1)}, {"[11~", KEY_F(1)},
        {"[A", KEY_UP}, {"OB", KEY_DOWN}, {"[1;3C", KEY_RIGHT}, {"OD", KEY_LEFT},
        {"OE", ignoredKey},          // keypad 5
        {"[E", ignoredKey},
        {"x", ignoredKey},           // Alt-x
        {"q", ignoredKey},           // Alt-q must not end it
        {"[M !!", ignoredKey},       // an X10 mouse report
        {"[<0;10;5M", ignoredKey},   // an SGR mouse report
        {"[2~", ignoredKey},
        {"[", ignoredKey},           // cut short
        {"[1~[4~", ignoredKey},      // two at once
    };
    for (const Case& c : cases) EXPECT_EQ(keyOfEscapeSequence(bytesOf(c.afterEscape)), c.key) << c.afterEscape;
    // ncurses may have made a key of what followed the ESC: Alt with it.
    EXPECT_EQ(keyOfEscapeSequence({KEY_UP}), ignoredKey);
}

EditLine applied(EditLine line, const std::vector<EditKey>& keys) {
    for (const EditKey& key : keys) applyEditKey(line, key);
    return line;
}

TEST(LineEditing, EditsAsAShellLine) {
    using enum EditAction;
    const EditLine proposed{L"vorlank-node-4.txt", 18};
    struct Case {
        std::vector<EditKey> keys;
        std::wstring text;
        std::size_t cursor;
    };
    const Case cases[] = {
        {{{insert, L'x'}}, L"vorlank-node-4.txtx", 19},
        {{{home, 0}, {insert, L'/'}}, L"/vorlank-node-4.txt", 1},
        {{{left, 0}, {left, 0}, {left, 0}, {left, 0}, {deleteBack, 0}, {insert, L'7'}}, L"vorlank-node-7.txt", 14},
        {{{killToStart, 0}}, L"", 0},
        {{{killWordBack, 0}}, L"", 0},
        {{{home, 0}, {deleteForward, 0}, {end, 0}, {deleteForward, 0}}, L"orlank-node-4.txt", 17},
        {{{home, 0}, {right, 0}, {killToEnd, 0}}, L"v", 1},
        {{{deleteBack, 0}, {deleteBack, 0}, {deleteBack, 0}, {deleteBack, 0}}, L"vorlank-node-4", 14},
        {{{home, 0}, {left, 0}, {deleteBack, 0}}, L"vorlank-node-4.txt", 0},  // nothing before the start
    };
    for (const Case& c : cases) {
        const EditLine line = applied(proposed, c.keys);
        EXPECT_EQ(line.text, c.text);
        EXPECT_EQ(line.cursor, c.cursor);
    }
    // Ctrl-W takes the word before the cursor and the blanks before it.
    EXPECT_EQ(applied({L"/tmp/a b  ", 10}, {{killWordBack, 0}}).text, L"/tmp/a ");
    EXPECT_EQ(applied({L"/tmp/a", 6}, {{killWordBack, 0}}).text, L"/tmp/");
}

// A rescan waits until the USB events have been quiet a moment, and never
// longer than the bound after the first event of a burst; nothing else
// moves it.
TEST(RescanTimer, QuietOrAtMostTheBoundAfterTheFirstEvent) {
    constexpr std::int64_t quiet = hotPlugQuietMs, bound = hotPlugLongestWaitMs;
    static_assert(quiet > 50 && bound > 10 * quiet);
    RescanTimer timer;
    EXPECT_EQ(msUntilRescan(timer, 1000), -1);
    noteUsbEvent(timer, 1000);
    EXPECT_EQ(msUntilRescan(timer, 1000), quiet);
    EXPECT_EQ(msUntilRescan(timer, 1000 + quiet - 20), 20);  // time passing (keys, resizes) only brings it nearer
    noteUsbEvent(timer, 1000 + quiet - 10);
    EXPECT_EQ(msUntilRescan(timer, 1000 + quiet - 10), quiet);
    // A burst that never goes quiet: an event every half of the quiet wait.
    for (std::int64_t at = 1000 + quiet; at < 1000 + bound; at += quiet / 2) noteUsbEvent(timer, at);
    EXPECT_EQ(msUntilRescan(timer, 1000 + bound - 30), 30);  // due at the bound after the first
    EXPECT_EQ(msUntilRescan(timer, 1000 + bound + 100), 0);
    startRescan(timer);
    EXPECT_EQ(msUntilRescan(timer, 1000 + bound + 100), -1);
    noteUsbEvent(timer, 1000 + bound + 150);  // the next burst has its own first event
    EXPECT_EQ(msUntilRescan(timer, 1000 + bound + 150), quiet);
    // The event that finished a device makes it due at once; one after it,
    // of a device not finished yet, waits for the quiet again.
    noteUsbEvent(timer, 1000 + bound + 160, true);
    EXPECT_EQ(msUntilRescan(timer, 1000 + bound + 160), 0);
    noteUsbEvent(timer, 1000 + bound + 170);
    EXPECT_EQ(msUntilRescan(timer, 1000 + bound + 170), quiet);
    startRescan(timer);
    noteUsbEvent(timer, 1000 + bound + 200);  // settled is of one burst only
    EXPECT_EQ(msUntilRescan(timer, 1000 + bound + 200), quiet);
}

}  // namespace
