#include "lookup/UsbIdSections.h"

#include <array>
#include <cctype>
#include <span>

#include "lookup/UsbIdDatabase.h"

namespace {

// Loads the list when no look-up of the run has yet: an empty vendor ID
// matches no line, so nothing is counted as used.
void loadListIfNotYet() { lookupUsbIds("", ""); }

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

// The name at the end of the path: the first top line with path[0] after
// topPrefix, then among its children the one with path[1], and so on. The
// lines on the path count as used, so that a capture's list names it too.
std::string nameOnPath(std::string_view topPrefix, std::size_t topDigits, std::span<const std::uint32_t> path,
                       std::size_t childDigits) {
    loadListIfNotYet();
    const std::size_t count = usbIdLines.size();
    std::size_t after = 0;
    std::size_t i = 0;
    std::array<std::size_t, 2> onPath{};  // the lines above the last, on a path of up to three
    if (path.size() > onPath.size() + 1) return std::string();
    while (i < count && !matchesKey(usbIdLines[i], topPrefix, path[0], topDigits, &after)) ++i;
    if (i == count) return std::string();
    for (std::size_t level = 1; level < path.size(); ++level) {
        const std::string tabs(level, '\t');
        std::size_t child = i + 1;
        bool found = false;
        for (; child < count; ++child) {
            const std::string_view line = usbIdLines[child];
            const std::size_t depth = leadingTabs(line);
            if (depth < level) break;  // past this line's children
            if (depth == level && matchesKey(line, tabs, path[level], childDigits, &after)) {
                found = true;
                break;
            }
        }
        if (!found) return std::string();
        onPath[level - 1] = i;
        i = child;
    }
    for (std::size_t level = 1; level < path.size(); ++level) countUsbIdLineAsUsed(onPath[level - 1]);
    countUsbIdLineAsUsed(i);
    return nameAfter(usbIdLines[i], after);
}

std::string sectionPrefix(std::string_view section) { return std::string(section) + " "; }

}  // namespace

std::string usbIdSectionName(std::string_view section, std::uint32_t key) {
    const std::array path{key};
    return nameOnPath(sectionPrefix(section), 0, path, 0);
}

std::string usbIdSectionName(std::string_view section, std::uint32_t key, std::uint32_t subKey) {
    const std::array path{key, subKey};
    return nameOnPath(sectionPrefix(section), 0, path, 0);
}

std::string usbIdSectionName(std::string_view section, std::uint32_t key, std::uint32_t subKey,
                             std::uint32_t subSubKey) {
    const std::array path{key, subKey, subSubKey};
    return nameOnPath(sectionPrefix(section), 0, path, 0);
}

std::string usbIdVendorName(std::uint16_t vendor) {
    const std::array path{std::uint32_t{vendor}};
    return nameOnPath("", 4, path, 4);
}

std::string usbIdProductName(std::uint16_t vendor, std::uint16_t product) {
    const std::array path{std::uint32_t{vendor}, std::uint32_t{product}};
    return nameOnPath("", 4, path, 4);
}
