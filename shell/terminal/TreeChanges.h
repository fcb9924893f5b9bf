// What a rescan after a hot-plug keeps and reports: the selection and the
// closed items (by the place the scan found them at), and the devices that
// came or went.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "platform/Platform.h"
#include "shell/terminal/DisplayText.h"

// A controller, a device or a hub, named with its port and the port's hub
// or controller.
struct TreeThing {
    std::string text, port, portParent;
};

// Every key is a node's place (placeKey): the same port, or the same thing
// on a port, after a rescan that numbered the nodes otherwise.
struct TreeSnapshot {
    std::vector<std::string> order;            // the things' keys in tree order
    std::map<std::string, TreeThing> things;
    std::vector<std::string> closed;
    std::vector<std::string> selected;         // the selected node's place, then its ancestors'
};

TreeSnapshot takeTreeSnapshot();

// Closes what was closed and selects the item at the selected place, or its
// nearest ancestor that is still there (the top otherwise).
void restoreTreeView(const TreeSnapshot& before);

// "added: QEMU USB Mouse on Port 2 of xHCI Host Controller", the first
// thing added else the first removed, with how many more changed; every
// device text escaped for the terminal, a long one cut with the terminal's
// mark. changed is false when the tree is the same.
struct TreeChange {
    bool changed;
    std::wstring text;
};
TreeChange describeTreeChanges(const TreeSnapshot& before, const TreeSnapshot& after, ByteEncoding encoding,
                               bool unicodeLines);
