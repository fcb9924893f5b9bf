// The hubs one scan has walked, by the device path it opened them by. Every
// hub has its own name, so a name met twice in one scan is a driver fault (or
// a crafted machine): walking it again would loop forever when it is on the
// current path, and multiply the tree at every level when it is not.
#pragma once

#include <string>

enum class HubWalk { fresh, onPath, walkedBefore };

// Forgets every hub: called at the start of a scan.
void forgetWalkedHubs();

// Whether the hub of that path may be walked; a fresh one is then recorded
// and on the current path until leaveHub.
HubWalk enterHub(const std::string& hubPath);

// A root hub is walked by its controller even when another controller named
// it before (no loop can come of it); it is on the path until leaveHub.
void markRootHubWalked(const std::string& rootHubPath);

// The hub's ports are done: it stays walked, but is no longer on the path.
void leaveHub(const std::string& hubPath);
