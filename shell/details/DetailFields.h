// The kernel's details as named fields, in the order the panes show them.
// A value the tree did not have gives no field.
#pragma once

#include <string>

#include "platform/linux/KernelDetails.h"
#include "shell/details/NodeDetails.h"

// A text field (JSON string); the JSON escapes every byte that is not
// printable ASCII from the text's UTF-8.
DetailField textField(const std::string& key, const std::string& label, const std::string& text);

// The class name of an interface class from the ID list; empty when unknown.
using ClassNamer = std::string (*)(std::uint32_t interfaceClass);

NodeDetails controllerFields(const ControllerDetails& details);
NodeDetails portFields(const PortDetails& details);
NodeDetails deviceFields(const DeviceDetails& details, ClassNamer className);

// The details as report lines (label, TAB, value, CR LF), the interfaces
// each under a line of their own with their fields indented.
std::string detailsReportText(const NodeDetails& details);

// The details as one JSON object on one line: {"kind": "device", ...}.
std::string detailsJsonObject(const NodeDetails& details);

// A text as a JSON string: UTF-8 decoded, everything but printable ASCII as
// \uXXXX (a malformed byte as U+FFFD), so the output stays ASCII.
std::string jsonUtf8String(const std::string& text);
