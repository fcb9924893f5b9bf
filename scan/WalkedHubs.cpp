#include "scan/WalkedHubs.h"

#include <unordered_map>

namespace {

// Path -> whether the hub is on the path from its controller to the port being scanned.
std::unordered_map<std::string, bool> walkedHubs;

}  // namespace

void forgetWalkedHubs() { walkedHubs.clear(); }

HubWalk enterHub(const std::string& hubPath) {
    const auto [hub, fresh] = walkedHubs.try_emplace(hubPath, true);
    if (fresh) return HubWalk::fresh;
    return hub->second ? HubWalk::onPath : HubWalk::walkedBefore;
}

void markRootHubWalked(const std::string& rootHubPath) { walkedHubs[rootHubPath] = true; }

void leaveHub(const std::string& hubPath) { walkedHubs[hubPath] = false; }
