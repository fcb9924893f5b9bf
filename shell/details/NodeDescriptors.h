// The decoded descriptors of what a node stands for (a device, a hub, a
// controller's root hub), from the raw blocks the hosted platform gives for
// its place (HostedPlatform.h), shown below the node's details.
#pragma once

#include <string>

#include "platform/DescriptorBlocks.h"
#include "platform/NodePlace.h"

struct DecodedView {
    bool shown = false;  // the platform gave blocks for the place
    std::string text;  // UTF-8 report lines (CR LF) under a heading line, indented a level
    std::string json;  // the decoded JSON array on one line
};

// The raw blocks the hosted platform gives for the place; false where it
// gives none.
bool readDescriptorBlocksAt(const NodePlace& place, DescriptorBlocks* blocks);

// Reads the strings the blocks' fields name, and decodes them.
DecodedView decodedViewOf(const NodePlace& place, DescriptorBlocks blocks);
