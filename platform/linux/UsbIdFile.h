// The USB ID list as the Linux table reads it: the named file in the current
// directory, as on Windows, else the system's own copy of the public list,
// so that a Linux user gets names without copying anything.
#pragma once

#include <string>
#include <vector>

#include "platform/Platform.h"

// Where Debian's usb.ids, hwdata and usbutils packages put the list, in the
// order they are tried.
inline constexpr const char* systemUsbIdLists[] = {"/usr/share/misc/usb.ids", "/usr/share/hwdata/usb.ids",
                                                    "/var/lib/usbutils/usb.ids"};

// The file the table reads for fileName: fileName itself when it is a
// regular file (links followed) whose name does not start with "." (the
// Linux form of the hidden attribute), else the first list that exists of
// a copied tree's own (systemUsbIdLists below its root), then of the
// system's: a copy names its devices from its own list where it has one,
// else as the machine it is read on would. "" when there is none.
std::string linuxIdFileInUse(const char* fileName);

// The system's lists are these instead of systemUsbIdLists, so that a test
// decides which list there is; every front end keeps the default.
void useSystemUsbIdLists(const std::vector<std::string>& paths);

bool linuxIdFilePresent(const char* fileName);

// The whole file in use, mapped; false when there is none, it cannot be
// opened or read, or is not a regular file (a FIFO must not stall the scan).
bool linuxReadIdFile(const char* fileName, IdFileBytes* file);
