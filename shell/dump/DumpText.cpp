// The dump for people: the tree drawn with indentation, each report below
// its item, each report's labels padded to one column.
#include <algorithm>
#include <vector>

#include "platform/common/MemoryTree.h"
#include "shell/ScanCommands.h"
#include "shell/dump/DumpFormat.h"
#include "shell/dump/TerminalText.h"

namespace {

struct TextStyle {
    bool forTerminal;
    TerminalBytes bytes;
    NodeAddition details;
    const NodeSelection* shown;
};

std::string shown(std::string_view bytes, const TextStyle& style) {
    return shownInText(bytes, style.forTerminal, style.bytes);
}

std::size_t columnsOf(const std::string& shownText, const TextStyle& style) {
    return style.forTerminal ? terminalColumns(shownText, style.bytes) : shownText.size();
}

// A report line as shown: label and value where the report put them; a line
// without a TAB (the root's report) is all label and is never padded.
struct ShownLine {
    std::string label;
    std::string value;
    bool aligned;  // has a TAB and a value after it
};

std::vector<ShownLine> shownLines(const std::string& report, const std::vector<ReportLineSpan>& spans,
                                  const TextStyle& style) {
    std::vector<ShownLine> lines;
    for (const ReportLine& line : reportLinesOf(report, spans))
        lines.push_back({shown(line.label, style), shown(line.value, style), line.hasTab && !line.value.empty()});
    return lines;
}

// Failure lines (message, TAB, no value) do not widen the label column.
std::string reportText(const std::string& report, const std::vector<ReportLineSpan>& spans, const std::string& indent,
                       const TextStyle& style) {
    const std::vector<ShownLine> lines = shownLines(report, spans, style);
    std::size_t labelColumns = 0;
    for (const ShownLine& line : lines)
        if (line.aligned) labelColumns = std::max(labelColumns, columnsOf(line.label, style));
    std::string text;
    for (const ShownLine& line : lines) {
        if (line.label.empty() && line.value.empty()) {
            text += "\n";
            continue;
        }
        text += indent + line.label;
        if (line.aligned) text += std::string(labelColumns - columnsOf(line.label, style) + 2, ' ') + line.value;
        text += "\n";
    }
    return text;
}

void addNode(std::string& text, const MemoryTreeItem& item, std::size_t depth, const TextStyle& style) {
    const std::string indent(2 * depth, ' ');
    text += indent + "[" + std::to_string(item.param) + "] " + shown(item.text, style) + "\n";
    text += reportText(reportOfNode(item.param), reportLineSpansOfNode(item.param), indent + "    ", style);
    if (style.details != nullptr) {
        text += "\n" + indent + "    Details from the kernel\n";
        text += reportText(style.details(item.param), {}, indent + "      ", style);
    }
    text += "\n";
    for (const TreeItem child : item.children)
        if (const MemoryTreeItem* found = findMemoryTreeItem(child);
            found != nullptr && style.shown->shows(found->param))
            addNode(text, *found, depth + 1, style);
}

}  // namespace

std::string formatItemText(TreeItem handle) {
    const MemoryTreeItem* item = findMemoryTreeItem(handle);
    if (item == nullptr) return std::string();
    const NodeSelection everyNode;
    const TextStyle style{false, TerminalBytes::asTheyAre, nullptr, &everyNode};
    return "[" + std::to_string(item->param) + "] " + shown(item->text, style) + "\n" +
           reportText(reportOfNode(item->param), reportLineSpansOfNode(item->param), "    ", style);
}

std::string formatItemAdditionText(TreeItem handle, NodeAddition addition) {
    const MemoryTreeItem* item = findMemoryTreeItem(handle);
    if (item == nullptr) return std::string();
    const NodeSelection everyNode;
    const TextStyle style{false, TerminalBytes::asTheyAre, nullptr, &everyNode};
    return "[" + std::to_string(item->param) + "] " + shown(item->text, style) + "\n" +
           reportText(addition(item->param), {}, "    ", style);
}

std::string formatDumpText(bool forTerminal, TerminalBytes bytes, NodeAddition details, const NodeSelection& shown) {
    const TextStyle style{forTerminal, bytes, details, &shown};
    std::string text;
    for (const TreeItem item : memoryTree.topLevel)
        if (const MemoryTreeItem* found = findMemoryTreeItem(item); found != nullptr && shown.shows(found->param))
            addNode(text, *found, 0, style);
    return text;
}

std::string formatMessageLine(const ShownMessage& message) {
    std::string text;
    for (std::size_t i = 0; i < message.text.size(); ++i) {
        const char c = message.text[i];
        if (c == '\r' && i + 1 < message.text.size() && message.text[i + 1] == '\n') ++i;
        text += c == '\r' || c == '\n' ? ' ' : c;
    }
    return "vorlank-dump: " + message.caption + ": " + text;
}
