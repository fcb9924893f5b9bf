// Where the parts of the screen go at a given terminal size. Every part may
// be empty: a tiny terminal shows what fits.
#pragma once

struct ScreenLayout {
    int titleRow;        // -1: no room
    int helpRow;         // -1: no room
    int headerRow;       // the panes' heading row; -1: no room
    int contentTop;      // first row of tree and report rows
    int contentHeight;   // >= 0
    int treeLeft, treeWidth;      // width 0: the tree is not shown
    int separatorColumn;          // -1: none
    int reportLeft, reportWidth;  // width 0: the report is not shown
};

// The tree pane takes treeShare percent of the columns, whatever the tree
// holds, so that folding never moves the report. Too narrow for both panes,
// the focused one gets the whole width.
ScreenLayout screenLayout(int rows, int columns, int treeShare, bool reportFocused);

// The shares < and > step through, and how far.
inline constexpr int smallestTreeShare = 15;
inline constexpr int largestTreeShare = 85;
inline constexpr int treeShareStep = 5;

// How far a list of itemCount rows in a pane of height rows can scroll.
int lastScrollTop(int itemCount, int height);
