// The six hub descriptor lines that a root hub's and an external hub's
// report both carry.
#pragma once

#include "platform/UsbRecords.h"

void reportHubDescriptor(const USB_NODE_INFORMATION& nodeInformation);
