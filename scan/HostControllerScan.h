// One complete scan: the root, then every host controller that opens.
#pragma once

#include "platform/Platform.h"

void scanUsbTree();
void scanHostController(DeviceHandle controllerHandle);
