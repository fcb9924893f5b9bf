// Which file the table in use read its USB ID list from, so that the front
// ends can say which list named the devices: set by the tables that read
// one (a simulated machine's own list is "the machine file").
#pragma once

#include <string>

// As the user knows it: "Usb-id.txt", "/usr/share/misc/usb.ids"; empty
// before any list was read.
extern std::string usbIdListRead;

inline constexpr const char* machineFileIdList = "the machine file";
