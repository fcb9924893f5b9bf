// Dialog item 201: the read-only text that shows the selected node's report.
#pragma once

#include <windows.h>

#include <string>

// Shown where a report holds a NUL byte, which would end the control's text.
inline constexpr wchar_t nulPlaceholder = L'\u2400';  // SYMBOL FOR NULL

// Creates the display (placed by layoutDialogControls) with the dialog's
// font, a tab stop that lines the values up after their labels, and ENTER
// left to the dialog.
HWND createReportDisplay(HWND dialog, HINSTANCE instance);

// Puts a report into item 201; does nothing when the dialog has no such item.
void showReport(HWND dialog, const std::string& report);

// The report converted from the ANSI code page, each NUL as nulPlaceholder.
std::wstring reportDisplayText(const std::string& report);
