// One short line saying why a scan shows less than root would see (the
// hosted platform's access note): the reports themselves stay as they are.
#pragma once

#include <string>

// After a scan: the line for the status row, or empty when every control
// request could be sent (or the platform adds no such note).
std::wstring privilegeNotice();
