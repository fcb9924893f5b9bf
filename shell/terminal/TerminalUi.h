// The terminal UI's run: the screen started, the first scan, the key loop
// until the user ends it, the terminal restored.
#pragma once

#include "shell/terminal/DisplayText.h"

// Returns the exit status: 0 when the user ended it, 1 when the terminal
// could not be started (with a message on standard error). watchUsbDevices:
// scan again by itself when a USB device is added or removed (where the
// hosted platform gives device events). The nodes get the system's details
// (d) where the hosted platform gives them.
int runTerminalUi(ByteEncoding encoding, bool watchUsbDevices);
