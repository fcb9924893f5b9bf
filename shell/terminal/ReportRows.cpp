#include "shell/terminal/ReportRows.h"

#include <algorithm>

namespace {

struct ReportLine {
    std::wstring label;
    std::wstring value;
    bool hasTab;
};

// Lines end in CR LF; the root's report has no line end after its last
// line. A lone CR or LF is not a line end and shows as ^M or ^J.
std::vector<ReportLine> reportLines(const std::string& report, ByteEncoding encoding) {
    std::vector<ReportLine> lines;
    std::size_t from = 0;
    while (from < report.size()) {
        std::size_t end = report.find("\r\n", from);
        if (end == std::string::npos) end = report.size();
        const std::string line = report.substr(from, end - from);
        const std::size_t tab = line.find('\t');
        if (tab == std::string::npos)
            lines.push_back(ReportLine{displayText(line, encoding), std::wstring(), false});
        else
            lines.push_back(ReportLine{displayText(line.substr(0, tab), encoding),
                                       displayText(line.substr(tab + 1), encoding), true});
        from = end + 2;
    }
    return lines;
}

// A line without a value (the decoded descriptors' are indented blocks)
// continues under its own text, no further in than half the pane.
int continuationIndent(const std::wstring& label, int width) {
    const std::size_t text = label.find_first_not_of(L' ');
    return std::min(static_cast<int>(text == std::wstring::npos ? 0 : text), width / 2);
}

int valueColumn(const std::vector<ReportLine>& lines, int width) {
    int widest = 0;
    for (const ReportLine& line : lines)
        if (line.hasTab && !line.value.empty()) widest = std::max(widest, displayWidth(line.label));
    return std::min(widest + 1, std::max(1, width * 2 / 3));
}

}  // namespace

std::vector<std::wstring> reportRows(const std::string& report, ByteEncoding encoding, int width) {
    std::vector<std::wstring> rows;
    if (width <= 0) return rows;
    const std::vector<ReportLine> lines = reportLines(report, encoding);
    const int column = valueColumn(lines, width);
    for (const ReportLine& line : lines) {
        std::wstring text = line.label;
        int indent = continuationIndent(line.label, width);
        if (line.hasTab && !line.value.empty()) {
            int labelWidth = displayWidth(line.label);
            // A label that reaches the value column gets a row of its own, so
            // that every value starts at the one column.
            if (labelWidth >= column) {
                for (std::wstring& row : wrappedText(line.label, width, 0)) rows.push_back(std::move(row));
                text.clear();
                labelWidth = 0;
            }
            text.append(static_cast<std::size_t>(column - labelWidth), L' ');
            text += line.value;
            indent = column;
        }
        for (std::wstring& row : wrappedText(text, width, indent)) rows.push_back(std::move(row));
    }
    return rows;
}
