// The dump format, written by hand so that every byte is exact: a byte b is
// the character U+00b, and anything that is not printable ASCII is escaped.
#include <algorithm>
#include <vector>

#include "platform/common/MemoryTree.h"
#include "shell/ScanCommands.h"
#include "shell/dump/DumpFormat.h"

namespace {

std::string jsonString(const std::string& bytes) {
    static const char hexDigits[] = "0123456789abcdef";
    std::string text = "\"";
    for (const char c : bytes) {
        const unsigned char b = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            text += '\\';
            text += c;
        } else if (c == '\r') {
            text += "\\r";
        } else if (c == '\n') {
            text += "\\n";
        } else if (c == '\t') {
            text += "\\t";
        } else if (b < 0x20 || b >= 0x7F) {
            text += "\\u00";
            text += hexDigits[b >> 4];
            text += hexDigits[b & 0xF];
        } else {
            text += c;
        }
    }
    return text + "\"";
}

std::string nodeNumberOf(TreeItem item) {
    const MemoryTreeItem* found = findMemoryTreeItem(item);
    return found == nullptr ? "null" : std::to_string(found->param);
}

// Every item, in node-number order (insertion order among equal numbers).
std::vector<const MemoryTreeItem*> itemsByNode() {
    std::vector<const MemoryTreeItem*> items;
    for (const MemoryTreeItem& item : memoryTree.items) items.push_back(&item);
    std::stable_sort(items.begin(), items.end(),
                     [](const MemoryTreeItem* a, const MemoryTreeItem* b) { return a->param < b->param; });
    return items;
}

std::string nodeEntry(const MemoryTreeItem& item, NodeAddition details) {
    return "{\"node\": " + std::to_string(item.param) + ", \"parent\": " + nodeNumberOf(item.parent) +
           ", \"image\": " + std::to_string(item.image) + ", \"text\": " + jsonString(item.text) +
           ", \"report\": " + jsonString(reportOfNode(item.param)) +
           (details != nullptr ? ", \"details\": " + details(item.param) : std::string()) + "}";
}

std::string messageEntry(const ShownMessage& message) {
    return "{\"caption\": " + jsonString(message.caption) + ", \"text\": " + jsonString(message.text) + "}";
}

// A list with one entry a line, or [] when it is empty.
std::string jsonList(const std::vector<std::string>& entries) {
    if (entries.empty()) return "[]";
    std::string list = "[\n";
    for (std::size_t i = 0; i < entries.size(); ++i)
        list += "    " + entries[i] + (i + 1 < entries.size() ? ",\n" : "\n");
    return list + "  ]";
}

}  // namespace

std::string formatDumpJson(NodeAddition details, const NodeSelection& shown) {
    std::vector<std::string> nodes;
    for (const MemoryTreeItem* item : itemsByNode())
        if (shown.shows(item->param)) nodes.push_back(nodeEntry(*item, details));
    std::vector<std::string> messages;
    for (const ShownMessage& message : shownMessages) messages.push_back(messageEntry(message));
    return "{\n  \"nodes\": " + jsonList(nodes) + ",\n  \"selected\": " + nodeNumberOf(memoryTree.selected) +
           ",\n  \"messages\": " + jsonList(messages) + "\n}\n";
}
