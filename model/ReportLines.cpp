#include "model/ReportLines.h"

#include <cstring>

namespace {

constexpr std::size_t lineEndBytes = 2;  // CR LF

// Bytes with no span of their own: CR LF ends a line, the first TAB splits it.
void addUnspannedLines(std::vector<ReportLine>& lines, std::string_view text) {
    for (std::size_t start = 0; start < text.size();) {
        std::size_t end = text.find("\r\n", start);
        if (end == std::string_view::npos) end = text.size();
        const std::string_view line = text.substr(start, end - start);
        const std::size_t tab = line.find('\t');
        if (tab == std::string_view::npos)
            lines.push_back({line, {}, false});
        else
            lines.push_back({line.substr(0, tab), line.substr(tab + 1), true});
        start = end + lineEndBytes;
    }
}

bool fits(const ReportLineSpan& span, std::size_t from, std::size_t size) {
    return span.start >= from && span.tab >= span.start && span.end > span.tab &&
           std::size_t{span.end} + lineEndBytes <= size;
}

}  // namespace

std::vector<ReportLine> reportLinesOf(const std::string& report, const std::vector<ReportLineSpan>& spans) {
    std::vector<ReportLine> lines;
    const std::string_view text = report;
    std::size_t from = 0;
    for (const ReportLineSpan& span : spans) {
        if (!fits(span, from, text.size())) break;
        addUnspannedLines(lines, text.substr(from, span.start - from));
        lines.push_back(
            {text.substr(span.start, span.tab - span.start), text.substr(span.tab + 1, span.end - span.tab - 1), true});
        from = span.end + lineEndBytes;
    }
    addUnspannedLines(lines, text.substr(from));
    return lines;
}

std::string withLineBreaksEscaped(std::string_view text) {
    // Almost every text has neither: it goes out as it is, at the cost of two memchr.
    // An empty view may have no data at all, which memchr must not be given.
    if (text.empty() || (std::memchr(text.data(), '\r', text.size()) == nullptr &&
                         std::memchr(text.data(), '\n', text.size()) == nullptr))
        return std::string(text);
    std::string escaped;
    escaped.reserve(text.size());
    for (const char c : text) {
        if (c == '\r')
            escaped += "\\x0D";
        else if (c == '\n')
            escaped += "\\x0A";
        else
            escaped += c;
    }
    return escaped;
}
