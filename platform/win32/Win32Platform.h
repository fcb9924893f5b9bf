// The Win32 table: each platform operation is the Windows call it mirrors,
// sent straight to the system.
#pragma once

#include <windows.h>

#include "platform/Platform.h"

extern const PlatformOps win32Platform;

// The same calls with the in-memory tree and message log of the platforms
// without a window system: the live machine, headless.
extern const PlatformOps win32HeadlessPlatform;

// The tree view (dialog item 101) that the tree operations send their
// messages to; set by the shell before the first scan.
extern HWND treeWindow;

// How long one driver request may take before it is cancelled: the hub
// driver itself puts no limit on descriptor requests to a wedged device.
inline constexpr DWORD ioControlTimeoutMs = 5000;
