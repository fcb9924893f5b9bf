// The dump format, written by hand so that every byte is exact: a byte b is
// the character U+00b, and anything that is not printable ASCII is escaped.
// Everything is appended to one text, a run of plain characters at a time.
#include <algorithm>
#include <array>
#include <vector>

#include "platform/common/MemoryTree.h"
#include "shell/ScanCommands.h"
#include "shell/dump/DumpFormat.h"

namespace {

// What each byte becomes: 0 for itself, else the letter of its escape
// ('u' for \u00XX).
constexpr std::array<char, 256> escapes = [] {
    std::array<char, 256> table{};
    for (int b = 0; b < 256; ++b)
        if (b < 0x20 || b >= 0x7F) table[static_cast<std::size_t>(b)] = 'u';
    table['"'] = '"';
    table['\\'] = '\\';
    table['\r'] = 'r';
    table['\n'] = 'n';
    table['\t'] = 't';
    return table;
}();

char escapeOf(char c) { return escapes[static_cast<unsigned char>(c)]; }

void appendJsonString(std::string& json, const std::string& bytes) {
    static const char hexDigits[] = "0123456789abcdef";
    json += '"';
    const char* const end = bytes.data() + bytes.size();
    for (const char* run = bytes.data(); run != end;) {
        const char* const special = std::find_if(run, end, [](char c) { return escapeOf(c) != 0; });
        json.append(run, static_cast<std::size_t>(special - run));
        if (special == end) break;
        const char escape = escapeOf(*special);
        json += '\\';
        if (escape == 'u') {
            const auto b = static_cast<unsigned char>(*special);
            json += "u00";
            json += hexDigits[b >> 4];
            json += hexDigits[b & 0xF];
        } else {
            json += escape;
        }
        run = special + 1;
    }
    json += '"';
}

void appendNodeNumberOf(std::string& json, TreeItem item) {
    const MemoryTreeItem* found = findMemoryTreeItem(item);
    json += found == nullptr ? "null" : std::to_string(found->param);
}

// Every item, in node-number order (insertion order among equal numbers).
std::vector<const MemoryTreeItem*> itemsByNode() {
    std::vector<const MemoryTreeItem*> items;
    for (const MemoryTreeItem& item : memoryTree.items) items.push_back(&item);
    std::stable_sort(items.begin(), items.end(),
                     [](const MemoryTreeItem* a, const MemoryTreeItem* b) { return a->param < b->param; });
    return items;
}

void appendNodeEntry(std::string& json, const MemoryTreeItem& item, NodeAddition details) {
    json += "{\"node\": ";
    json += std::to_string(item.param);
    json += ", \"parent\": ";
    appendNodeNumberOf(json, item.parent);
    json += ", \"image\": ";
    json += std::to_string(item.image);
    json += ", \"text\": ";
    appendJsonString(json, item.text);
    json += ", \"report\": ";
    appendJsonString(json, reportOfNode(item.param));
    if (details != nullptr) {
        json += ", \"details\": ";
        json += details(item.param);
    }
    json += '}';
}

void appendMessageEntry(std::string& json, const ShownMessage& message) {
    json += "{\"caption\": ";
    appendJsonString(json, message.caption);
    json += ", \"text\": ";
    appendJsonString(json, message.text);
    json += '}';
}

// A list with one entry a line, or [] when it is empty.
template <typename Entries, typename AppendEntry>
void appendJsonList(std::string& json, const Entries& entries, AppendEntry appendEntry) {
    if (entries.empty()) {
        json += "[]";
        return;
    }
    json += "[\n";
    for (std::size_t i = 0; i < entries.size(); ++i) {
        json += "    ";
        appendEntry(entries[i]);
        json += i + 1 < entries.size() ? ",\n" : "\n";
    }
    json += "  ]";
}

}  // namespace

std::string formatDumpJson(NodeAddition details, const NodeSelection& shown) {
    std::vector<const MemoryTreeItem*> items = itemsByNode();
    std::erase_if(items, [&](const MemoryTreeItem* item) { return !shown.shows(item->param); });
    std::string json = "{\n  \"nodes\": ";
    std::size_t reportBytes = 0;
    for (const MemoryTreeItem* item : items) reportBytes += reportOfNode(item->param).size();
    json.reserve(reportBytes + reportBytes / 4 + 128 * items.size());  // escapes and fields
    appendJsonList(json, items, [&](const MemoryTreeItem* item) { appendNodeEntry(json, *item, details); });
    json += ",\n  \"selected\": ";
    appendNodeNumberOf(json, memoryTree.selected);
    json += ",\n  \"messages\": ";
    appendJsonList(json, shownMessages, [&](const ShownMessage& message) { appendMessageEntry(json, message); });
    json += "\n}\n";
    return json;
}
