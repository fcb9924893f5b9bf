// What the terminal UI keeps between two screens: the focus and the scroll
// positions. The tree, its expand flags and the selection are memoryTree's.
#pragma once

#include <string>

#include "platform/Platform.h"
#include "shell/terminal/DisplayText.h"

struct TerminalState {
    ByteEncoding encoding = ByteEncoding::localeCharset;
    bool unicodeLines = false;  // box drawing and glyphs from Unicode, else ASCII
    bool colours = false;
    bool treeShown = false;     // off until the first scan is done, as the window stays hidden
    bool reportFocused = false;
    int treeTop = 0;            // first tree row on the screen
    int reportTop = 0;          // first report row on the screen
    TreeItem reportItem = 0;    // whose report reportTop belongs to
    std::wstring status;        // shown in place of the key help until the next key
    bool hideEmptyPorts = false;
    unsigned scanCount = 0;     // scans so far: the report rows kept for one are stale after the next
    std::wstring searchText;    // the last search, marked in the report; empty: none
    bool showDetails = false;   // the right pane shows the details instead of the report
    int treeShare = 50;         // the tree pane's share of the screen's width, in percent (< and >)
    bool showHelp = false;      // the key help shows over the panes until the next key
    bool scanning = false;      // a scan runs: the tree and reports are its, not the screen's
    bool checking = false;  // its tree is shown, its details and findings are still being made (ScanThread)
};

extern TerminalState terminalState;
