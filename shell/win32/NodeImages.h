// The tree's image list: the root's image at index 0, every other node's at 1.
#pragma once

#include <windows.h>

#include <commctrl.h>

// From SetupApi.DLL's icons 7 and 20. Without both icons the list stays
// empty and the items show no images.
HIMAGELIST createNodeImages();
