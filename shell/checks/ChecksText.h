// The checks of the last scan as the front ends show them: a node's own
// findings for the details pane and the dumps' details, and the whole list
// for vorlank-dump --problems.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

// The node's findings with their hints, the periodic loads it owns and the
// checks not made there, as report lines without a TAB (ASCII, CR LF) and a
// blank line after them; empty for a node without any.
std::string checksReportOfNode(std::intptr_t node);

// The same as JSON members for the node's details object: "findings" (an
// array, empty when it has none), then "periodic_bandwidth" and "skipped"
// where it has them.
std::string checksJsonMembersOfNode(std::intptr_t node);

// The node's checks and its details together: the checks first in the text,
// after every field of the details in the JSON.
std::string checksAndDetailsReportOfNode(std::intptr_t node);
std::string detailsAndChecksJsonOfNode(std::intptr_t node);

// Every finding: a count, then each node with a finding (number, port path,
// item text as shownName gives it) and below it its findings with their
// hints, then the checks not made. One line each, LF line ends.
std::string problemsText(const std::function<std::string(const std::string&)>& shownName);

// The same as a JSON array, one finding a line: {"node", "port_path",
// "severity", "code", "finding", "hint"}; a check not made has severity
// "skipped".
std::string problemsJson();
