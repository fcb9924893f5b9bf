// One short line saying why a Linux scan shows less than root would see:
// the reports themselves stay as they are.
#pragma once

#include <string>

// Forgets what the previous scan was refused.
void startPrivilegeWatch();

// After a scan: the line for the status row, or empty when every control
// request could be sent (or the scan was not of a Linux tree).
std::wstring privilegeNotice();
