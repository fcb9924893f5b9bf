// The main dialog's in-memory extended template (DLGTEMPLATEEX, no items).
#pragma once

#include <windows.h>

#include <vector>

inline constexpr const wchar_t* mainDialogTitle = L"Vorlank  -  Press ENTER to refresh screen";

// Dialog units. The tree keeps the 300-unit-wide dialog's layout; the report
// display fills the room the dialog was widened by.
inline constexpr int dialogWidth = 640;
inline constexpr int dialogHeight = 500;
inline constexpr int treeLeft = 5;
inline constexpr int treeTop = 5;
inline constexpr int treeWidth = 290;
inline constexpr int treeHeight = 480;
inline constexpr int reportLeft = 300;
inline constexpr int reportRightMargin = 5;  // also where a narrow window cuts the tree

inline constexpr int treeViewId = 101;
inline constexpr int reportDisplayId = 201;

// The template as DWORD-aligned 16-bit words, ready for CreateDialogIndirectParamW.
std::vector<WORD> mainDialogTemplate();
