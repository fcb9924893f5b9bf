// One short line saying why a scan shows less than root would see (the
// hosted platform's access note): the reports themselves stay as they are.
#pragma once

#include <string>

// After a scan: the line for the status row, or empty when every control
// request could be sent (or the platform adds no such note).
std::wstring privilegeNotice();

// The status row's text after the first scan: that line (or, where there is
// none, `otherwise`), then, on a hosted platform, which list named the
// devices ("names from /usr/share/misc/usb.ids").
std::wstring firstScanNotice(const std::wstring& otherwise);
