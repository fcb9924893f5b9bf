// Drawing the screen with ncursesw: title, tree, report and key help.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "shell/terminal/ScreenLayout.h"
#include "shell/terminal/TreeRows.h"

inline constexpr const char* windowTitle = "Vorlank  -  Press ENTER to refresh screen";

// The layout for the terminal's present size and the tree's share of it.
ScreenLayout currentLayout();

// A node's report as rows of a pane that many columns wide, and the selected
// node's for the report pane; valid until the next call or scan.
const std::vector<std::wstring>& reportRowsOf(std::intptr_t node, int width);
const std::vector<std::wstring>& selectedReportRows(const ScreenLayout& layout);

// Redraws everything from memoryTree, the node reports and terminalState,
// scrolling the tree so that the selection stays in sight; while a scan
// runs, only the status row. status, when not empty, stands in place of the
// key help, else terminalState.status does.
void drawScreen(const std::wstring& status = std::wstring());

// Writes text cut or padded to exactly width columns at (row, column), with
// curses attributes (0: plain). A row of -1 or a width of 0 writes nothing.
void putText(int row, int column, int width, const std::wstring& text, unsigned attributes = 0);
