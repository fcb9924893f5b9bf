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
};

std::string shown(const std::string& bytes, const TextStyle& style) {
    return style.forTerminal ? terminalText(bytes, style.bytes) : bytes;
}

std::size_t columnsOf(const std::string& shownText, const TextStyle& style) {
    return style.forTerminal ? terminalColumns(shownText, style.bytes) : shownText.size();
}

// A report line as shown: label and value split at the first TAB; a line
// without a TAB (the root's report) is all label and is never padded.
struct ShownLine {
    std::string label;
    std::string value;
    bool aligned;  // has a TAB and a value after it
};

std::vector<ShownLine> shownLines(const std::string& report, const TextStyle& style) {
    std::vector<ShownLine> lines;
    for (std::size_t start = 0; start < report.size();) {
        std::size_t end = report.find("\r\n", start);
        if (end == std::string::npos) end = report.size();
        const std::string line = report.substr(start, end - start);
        const std::size_t tab = line.find('\t');
        if (tab == std::string::npos)
            lines.push_back({shown(line, style), "", false});
        else
            lines.push_back({shown(line.substr(0, tab), style), shown(line.substr(tab + 1), style), tab + 1 < line.size()});
        start = end + 2;
    }
    return lines;
}

// Failure lines (message, TAB, no value) do not widen the label column.
std::string reportText(const std::string& report, const std::string& indent, const TextStyle& style) {
    const std::vector<ShownLine> lines = shownLines(report, style);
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
    text += reportText(reportOfNode(item.param), indent + "    ", style);
    if (style.details != nullptr) {
        text += "\n" + indent + "    Details from the kernel\n";
        text += reportText(style.details(item.param), indent + "      ", style);
    }
    text += "\n";
    for (const TreeItem child : item.children)
        if (const MemoryTreeItem* found = findMemoryTreeItem(child)) addNode(text, *found, depth + 1, style);
}

}  // namespace

std::string formatItemText(TreeItem handle) {
    const MemoryTreeItem* item = findMemoryTreeItem(handle);
    if (item == nullptr) return std::string();
    const TextStyle style{false, TerminalBytes::asTheyAre, nullptr};
    return "[" + std::to_string(item->param) + "] " + item->text + "\n" +
           reportText(reportOfNode(item->param), "    ", style);
}

std::string formatItemAdditionText(TreeItem handle, NodeAddition addition) {
    const MemoryTreeItem* item = findMemoryTreeItem(handle);
    if (item == nullptr) return std::string();
    const TextStyle style{false, TerminalBytes::asTheyAre, nullptr};
    return "[" + std::to_string(item->param) + "] " + item->text + "\n" + reportText(addition(item->param), "    ", style);
}

std::string formatDumpText(bool forTerminal, TerminalBytes bytes, NodeAddition details) {
    const TextStyle style{forTerminal, bytes, details};
    std::string text;
    for (const TreeItem item : memoryTree.topLevel)
        if (const MemoryTreeItem* found = findMemoryTreeItem(item)) addNode(text, *found, 0, style);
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
