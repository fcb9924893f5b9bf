// The kernel's details (KernelDetails.h) as named fields, in the order the
// panes show them. A value the tree did not have gives no field.
#pragma once

#include "platform/HostedPlatform.h"
#include "platform/linux/KernelDetails.h"

NodeDetails controllerFields(const ControllerDetails& details);
NodeDetails portFields(const PortDetails& details);
// An interface's class gets no name here: the front end names it from the
// ID list, after its "class" field.
NodeDetails deviceFields(const DeviceDetails& details);
