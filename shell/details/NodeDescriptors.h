// The decoded descriptors of what a node stands for (a device, a hub, a
// controller's root hub), from the raw blocks the hosted platform gives for
// its place (HostedPlatform.h), shown below the node's details.
#pragma once

#include <string>

#include "platform/NodePlace.h"

struct DecodedView {
    bool shown = false;  // the platform gave blocks for the place
    std::string text;  // UTF-8 report lines (CR LF) under a heading line, indented a level
    std::string json;  // the decoded JSON array on one line
};

// Reads the blocks, then the strings their fields name, and decodes them.
DecodedView decodedViewAt(const NodePlace& place);
