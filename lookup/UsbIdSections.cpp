#include "lookup/UsbIdSections.h"

#include <array>
#include <cctype>
#include <map>
#include <span>

#include "lookup/UsbIdDatabase.h"

namespace {

bool isHexDigit(char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; }

// The hexadecimal key at line[at] followed by a space or the line's end, and
// what follows it; false when there is none.
bool keyAt(std::string_view line, std::size_t at, std::uint32_t* key, std::size_t* after) {
    std::size_t end = at;
    std::uint32_t value = 0;
    while (end < line.size() && isHexDigit(line[end]) && end - at < 8) {
        const char c = static_cast<char>(std::tolower(static_cast<unsigned char>(line[end])));
        value = (value << 4) | static_cast<std::uint32_t>(c <= '9' ? c - '0' : c - 'a' + 10);
        ++end;
    }
    if (end == at || (end < line.size() && line[end] != ' ')) return false;
    *key = value;
    *after = end;
    return true;
}

std::string nameAfter(std::string_view line, std::size_t at) {
    const std::size_t first = line.find_first_not_of(" \t", at);
    if (first == std::string_view::npos) return std::string();
    const std::size_t last = line.find_last_not_of(" \t");
    return std::string(line.substr(first, last - first + 1));
}

// A key line: `prefix` then the key (digits digits exactly, when digits > 0).
bool matchesKey(std::string_view line, std::string_view prefix, std::uint32_t key, std::size_t digits,
                std::size_t* after) {
    if (line.size() <= prefix.size() || line.compare(0, prefix.size(), prefix) != 0) return false;
    std::uint32_t found = 0;
    if (!keyAt(line, prefix.size(), &found, after)) return false;
    return found == key && (digits == 0 || *after - prefix.size() == digits);
}

std::size_t leadingTabs(std::string_view line) {
    std::size_t tabs = 0;
    while (tabs < line.size() && line[tabs] == '\t') ++tabs;
    return tabs;
}

// The first line from `from` on that is a top line with key after prefix
// (a line under another starts with a TAB, and never is one).
bool findKeyLine(std::size_t from, std::string_view prefix, std::uint32_t key, std::size_t digits, UsbIdLine* line,
                 std::size_t* after) {
    for (std::size_t at = from; usbIdTopLineFrom(at, line); at = line->next)
        if (matchesKey(line->text, prefix, key, digits, after)) return true;
    return false;
}

// The child of `parent` (at depth `level`) with key; false past its children.
bool findChildLine(const UsbIdLine& parent, std::size_t level, std::uint32_t key, std::size_t digits,
                   UsbIdLine* line, std::size_t* after) {
    const std::string tabs(level, '\t');
    for (std::size_t at = parent.next; usbIdLineAt(at, line); at = line->next) {
        const std::size_t depth = leadingTabs(line->text);
        if (depth < level) return false;  // past this line's children
        if (depth == level && matchesKey(line->text, tabs, key, digits, after)) return true;
    }
    return false;
}

// Where the top line's search may start: no line before the first one that
// starts with the prefix (or, for vendors, with the key as the list writes
// it, in lower case) can match.
bool searchStart(std::string_view topPrefix, std::size_t topDigits, std::uint32_t key, std::size_t* from) {
    std::string head(topPrefix);
    if (head.empty()) {
        static const char digits[] = "0123456789abcdef";
        for (std::size_t digit = topDigits; digit > 0; --digit) head += digits[(key >> (4 * (digit - 1))) & 15];
    }
    UsbIdLine line;
    if (!findUsbIdLine(head, &line)) return false;
    *from = line.start;
    return true;
}

// The name at the end of the path: the first top line with path[0] after
// topPrefix, then among its children the one with path[1], and so on. The
// lines on the path count as used, so that a capture's list names it too.
std::string nameOnPath(std::string_view topPrefix, std::size_t topDigits, std::span<const std::uint32_t> path,
                       std::size_t childDigits) {
    std::array<std::size_t, 3> onPath{};  // the line starts on a path of up to three
    if (path.empty() || path.size() > onPath.size()) return std::string();
    std::size_t from = 0;
    std::size_t after = 0;
    UsbIdLine line;
    if (!searchStart(topPrefix, topDigits, path[0], &from) ||
        !findKeyLine(from, topPrefix, path[0], topDigits, &line, &after))
        return std::string();
    onPath[0] = line.start;
    for (std::size_t level = 1; level < path.size(); ++level) {
        const UsbIdLine parent = line;
        if (!findChildLine(parent, level, path[level], childDigits, &line, &after)) return std::string();
        onPath[level] = line.start;
    }
    for (std::size_t level = 0; level < path.size(); ++level) countUsbIdLineAsUsed(onPath[level]);
    return nameAfter(line.text, after);
}

// The names found in this run's list, by prefix and path: the decoded view
// asks the same usages and classes of every device of a kind.
std::string cachedNameOnPath(std::string_view topPrefix, std::size_t topDigits, std::span<const std::uint32_t> path,
                             std::size_t childDigits) {
    static std::map<std::string, std::string, std::less<>> found;
    static std::uint64_t foundIn = 0;
    if (foundIn != usbIdListGeneration()) {
        found.clear();
        foundIn = usbIdListGeneration();
    }
    std::string key(topPrefix);
    key += static_cast<char>('0' + topDigits);
    for (const std::uint32_t step : path) key.append(reinterpret_cast<const char*>(&step), sizeof step);
    const auto kept = found.find(key);
    if (kept != found.end()) return kept->second;
    return found.emplace(std::move(key), nameOnPath(topPrefix, topDigits, path, childDigits)).first->second;
}

std::string sectionPrefix(std::string_view section) { return std::string(section) + " "; }

}  // namespace

std::string usbIdSectionName(std::string_view section, std::uint32_t key) {
    const std::array path{key};
    return cachedNameOnPath(sectionPrefix(section), 0, path, 0);
}

std::string usbIdSectionName(std::string_view section, std::uint32_t key, std::uint32_t subKey) {
    const std::array path{key, subKey};
    return cachedNameOnPath(sectionPrefix(section), 0, path, 0);
}

std::string usbIdSectionName(std::string_view section, std::uint32_t key, std::uint32_t subKey,
                             std::uint32_t subSubKey) {
    const std::array path{key, subKey, subSubKey};
    return cachedNameOnPath(sectionPrefix(section), 0, path, 0);
}

std::string usbIdVendorName(std::uint16_t vendor) {
    const std::array path{std::uint32_t{vendor}};
    return cachedNameOnPath("", 4, path, 4);
}

std::string usbIdProductName(std::uint16_t vendor, std::uint16_t product) {
    const std::array path{std::uint32_t{vendor}, std::uint32_t{product}};
    return cachedNameOnPath("", 4, path, 4);
}
