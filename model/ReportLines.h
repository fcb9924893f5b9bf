// Where a line of a report lies, kept beside the report's bytes for each
// line whose label or value holds what could pass for the report's own TAB
// or line end: which bytes are the label and the value (what a driver, a
// device or a file said) and which are the report's own. A front end that
// splits a report by these never takes a CR LF inside a device's string for
// the end of a line; every other line ends at its CR LF and splits at its
// first TAB, as reports always did.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// One line that appendReportLine wrote: label [start, tab), TAB, value
// [tab + 1, end), then CR LF. Offsets into the node's report (reports stay
// far below 4 GB: every input they are made from is bounded).
struct ReportLineSpan {
    std::uint32_t start = 0;
    std::uint32_t tab = 0;
    std::uint32_t end = 0;
};

// One line as the front ends show it.
struct ReportLine {
    std::string_view label;
    std::string_view value;
    bool hasTab = false;
};

// The report's lines: the recorded spans where they are; bytes outside
// every span (a report written whole, as the root's, or one without spans)
// end a line at each CR LF and split at its first TAB. A span that does not
// fit the report (the report was changed since) counts as no span.
std::vector<ReportLine> reportLinesOf(const std::string& report, const std::vector<ReportLineSpan>& spans);

// The text with every CR and LF as \x0D and \x0A (as the text dump shows
// control bytes on a terminal), every other byte as it is: for a text that
// is one line of its own wherever it is shown.
std::string withLineBreaksEscaped(std::string_view text);
