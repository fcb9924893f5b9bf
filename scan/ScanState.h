// The tree items under which the port scan inserts its nodes.
#pragma once

#include "platform/Platform.h"

// Parent of the port nodes being inserted: a controller's or a hub's item.
extern TreeItem portParentItem;
// The port node whose connected device or hub gets a child.
extern TreeItem portItem;
