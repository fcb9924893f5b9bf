// Drawing the screen with ncursesw: title, tree, report, key help, and the
// message box over them.
#pragma once

#include <string>
#include <vector>

#include "platform/common/MessageLog.h"
#include "shell/terminal/ScreenLayout.h"
#include "shell/terminal/TreeRows.h"

inline constexpr const char* windowTitle = "Vorlank  -  Press ENTER to refresh screen";

// The layout for the terminal's present size.
ScreenLayout currentLayout(const std::vector<TreeRow>& rows);

// The selected node's report as rows of the report pane.
std::vector<std::wstring> selectedReportRows(const ScreenLayout& layout);

// Redraws everything from memoryTree, the node reports and terminalState,
// scrolling the tree so that the selection stays in sight. status, when not
// empty, stands in place of the key help.
void drawScreen(const std::wstring& status = std::wstring());

// The box, centred over whatever the screen shows.
void drawMessageBox(const ShownMessage& message);
