#include "shell/terminal/ReportRows.h"

#include <algorithm>

namespace {

struct ShownLine {
    std::wstring label;
    std::wstring value;
    bool hasTab;
};

std::vector<ShownLine> reportLines(const std::string& report, const std::vector<ReportLineSpan>& spans,
                                   ByteEncoding encoding) {
    std::vector<ShownLine> lines;
    for (const ReportLine& line : reportLinesOf(report, spans))
        lines.push_back(ShownLine{displayText(std::string(line.label), encoding),
                                  displayText(std::string(line.value), encoding), line.hasTab});
    return lines;
}

// A line without a value (the decoded descriptors' are indented blocks)
// continues under its own text, no further in than half the pane.
int continuationIndent(const std::wstring& label, int width) {
    const std::size_t text = label.find_first_not_of(L' ');
    return std::min(static_cast<int>(text == std::wstring::npos ? 0 : text), width / 2);
}

int valueColumn(const std::vector<ShownLine>& lines, int width) {
    int widest = 0;
    for (const ShownLine& line : lines)
        if (line.hasTab && !line.value.empty()) widest = std::max(widest, displayWidth(line.label));
    return std::min(widest + 1, std::max(1, width * 2 / 3));
}

}  // namespace

std::vector<std::wstring> reportRows(const std::string& report, ByteEncoding encoding, int width,
                                     const std::vector<ReportLineSpan>& spans) {
    std::vector<std::wstring> rows;
    if (width <= 0) return rows;
    const std::vector<ShownLine> lines = reportLines(report, spans, encoding);
    const int column = valueColumn(lines, width);
    for (const ShownLine& line : lines) {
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
