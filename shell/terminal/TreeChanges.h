// What a rescan after a hot-plug keeps and reports: the selection and the
// closed items (by their place in the tree), and the devices that came or went.
#pragma once

#include <cstddef>
#include <map>
#include <string>
#include <vector>

#include "platform/Platform.h"
#include "shell/terminal/DisplayText.h"

// The index among its siblings of each item from the top level down: the
// controller in scan order, then the port, the device on it, its ports...
using TreePath = std::vector<std::size_t>;

// A controller or a device (the items an odd number of levels down), named
// with its port and the port's hub or controller.
struct TreeThing {
    std::string text, port, portParent;
};

struct TreeSnapshot {
    std::map<TreePath, TreeThing> things;
    std::vector<TreePath> closed;
    TreePath selected;
};

TreeSnapshot takeTreeSnapshot();

// Closes what was closed and selects the item at the selected path, or its
// nearest ancestor that is still there (the top otherwise).
void restoreTreeView(const TreeSnapshot& before);

// "added: QEMU USB Mouse on Port 2 of xHCI Host Controller", the first
// thing added else the first removed, with how many more changed; every
// device text escaped for the terminal.
std::wstring describeTreeChanges(const TreeSnapshot& before, const TreeSnapshot& after, ByteEncoding encoding);
