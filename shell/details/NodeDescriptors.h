// The decoded descriptors of what a node stands for (a device, a hub, a
// controller's root hub), from the raw blocks the hosted platform gives for
// its place (HostedPlatform.h), shown below the node's details.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "descriptors/decoding/DecodedDescriptors.h"
#include "platform/DescriptorBlocks.h"
#include "platform/NodePlace.h"

// Its text and JSON are made when first asked: a dump needs one of them.
struct DecodedView {
    bool shown = false;  // the platform gave blocks for the place
    std::vector<DecodedDescriptor> decoded;
    // The blocks decoded as read, before the strings were added, where
    // those change the view: what the checks read, decoded once.
    std::optional<std::vector<DecodedDescriptor>> decodedAsRead;
    std::optional<std::string> text;
    std::optional<std::string> json;
};

// The raw blocks the hosted platform gives for the place; false where it
// gives none.
bool readDescriptorBlocksAt(const NodePlace& place, DescriptorBlocks* blocks);

// Reads the strings the blocks' fields name, and decodes them.
DecodedView decodedViewOf(const NodePlace& place, DescriptorBlocks blocks);

// UTF-8 report lines (CR LF) under a heading line, indented a level.
const std::string& decodedViewText(DecodedView& view);

// The decoded JSON array on one line.
const std::string& decodedViewJson(DecodedView& view);
