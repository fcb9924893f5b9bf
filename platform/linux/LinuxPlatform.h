// The Linux table: sysfs and usbfs answering as the Windows drivers would.
#pragma once

#include <string>

#include "platform/HostedPlatform.h"
#include "platform/Platform.h"

extern const PlatformOps linuxPlatform;
// What Linux adds: the per-scan view of sysfs, the kernel's details of each
// node, its uevents and the note on usbfs access.
extern const HostedPlatformOps linuxHostedPlatform;

// rootDir empty: the live machine; otherwise a copied tree (DIR/sys and
// DIR/dev/bus/usb), which is only read. False, with a message, when the
// table cannot be used.
//
// Also takes the character set for the ANSI conversion from the
// environment (setlocale(LC_CTYPE, "")), so that every front end converts
// alike; the other locale categories are left as they are.
bool prepareLinuxPlatform(const std::string& rootDir, std::string* message);
