// A report as rows of a pane: one report line (label, TAB, value, CR LF)
// after another, the values lined up at one column per report, long lines
// wrapped with their continuation under the value.
#pragma once

#include <string>
#include <vector>

#include "model/ReportLines.h"
#include "shell/terminal/DisplayText.h"

// The value column is one past the widest label that has a value, but no
// further right than two thirds of the pane, so one long label cannot push
// every value out of sight. Lines without a value (failure lines) do not count.
// The lines lie where spans says (a node's report: reportLineSpansOfNode),
// so a CR LF inside a device's value shows as ^M^J; without spans each CR LF
// ends a line.
std::vector<std::wstring> reportRows(const std::string& report, ByteEncoding encoding, int width,
                                     const std::vector<ReportLineSpan>& spans = {});
