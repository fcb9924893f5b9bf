// The details of a node (HostedPlatform.h) as the front ends show them:
// report lines for the panes and the text dump, one JSON object for the
// JSON dump.
#pragma once

#include <string>

#include "platform/HostedPlatform.h"

// The details as report lines (label, TAB, value, CR LF), the interfaces
// each under a line of their own with their fields indented.
std::string detailsReportText(const NodeDetails& details);

// The details as one JSON object on one line: {"kind": "device", ...}.
std::string detailsJsonObject(const NodeDetails& details);

// Each interface record's class named from the ID list, in a field of its
// own after its "class" field (none where the list does not name it).
void nameInterfaceClasses(NodeDetails& details);
