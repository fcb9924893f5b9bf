#include "shell/terminal/ScreenLayout.h"

#include <algorithm>

namespace {

// Below this width two panes side by side would both be unreadable.
constexpr int twoPaneMinimum = 30;
constexpr int treeMinimum = 12;

void placePanes(ScreenLayout& layout, int columns, int treeShare, bool reportFocused) {
    if (columns < twoPaneMinimum) {
        if (reportFocused)
            layout.reportWidth = columns;
        else
            layout.treeWidth = columns;
        return;
    }
    const int share = std::clamp(treeShare, smallestTreeShare, largestTreeShare);
    layout.treeWidth = std::clamp(columns * share / 100, treeMinimum, columns - treeMinimum - 1);
    layout.separatorColumn = layout.treeWidth;
    layout.reportLeft = layout.treeWidth + 1;
    layout.reportWidth = columns - layout.reportLeft;
}

}  // namespace

ScreenLayout screenLayout(int rows, int columns, int treeShare, bool reportFocused) {
    ScreenLayout layout{-1, -1, -1, 0, 0, 0, 0, -1, 0, 0};
    if (rows <= 0 || columns <= 0) return layout;
    layout.titleRow = 0;
    if (rows >= 3) layout.helpRow = rows - 1;
    if (rows >= 4) layout.headerRow = 1;
    layout.contentTop = rows >= 4 ? 2 : 1;
    const int contentEnd = layout.helpRow >= 0 ? layout.helpRow : rows;
    layout.contentHeight = std::max(0, contentEnd - layout.contentTop);
    placePanes(layout, columns, treeShare, reportFocused);
    return layout;
}

int lastScrollTop(int itemCount, int height) { return std::max(0, itemCount - std::max(height, 1)); }
