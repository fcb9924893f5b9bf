#include "platform/common/IdListRead.h"

std::string usbIdListRead;
