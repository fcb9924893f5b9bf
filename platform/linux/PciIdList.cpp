#include "platform/linux/PciIdList.h"

#include <sys/stat.h>

#include <cerrno>
#include <string_view>
#include <unordered_map>

#include "platform/common/InputFile.h"
#include "platform/common/MessageLog.h"

namespace {

struct FileIdentity {
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    std::int64_t modified = 0;  // nanoseconds
    std::int64_t changed = 0;   // the same, for the inode (a chmod too)
    bool operator==(const FileIdentity&) const = default;
};

struct IndexedList {
    FileIdentity identity;
    bool usable = false;  // false: unreadable, or too large (its message shown)
    std::string bytes;
    // Offset of the first line of each vendor: later repeats are never reached.
    std::unordered_map<std::uint16_t, std::size_t> vendorLines;
};

std::unordered_map<std::string, IndexedList> lists;

FileIdentity identityOf(const struct stat& status) {
    auto nanoseconds = [](const timespec& time) { return std::int64_t{time.tv_sec} * 1000000000 + time.tv_nsec; };
    return {status.st_dev, status.st_ino, status.st_size, nanoseconds(status.st_mtim), nanoseconds(status.st_ctim)};
}

bool hexValue(std::string_view text, std::uint16_t* value) {
    unsigned result = 0;
    for (const char c : text) {
        const int digit = c >= '0' && c <= '9'   ? c - '0'
                          : c >= 'a' && c <= 'f' ? c - 'a' + 10
                          : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                                 : -1;
        if (digit < 0) return false;
        result = result * 16 + static_cast<unsigned>(digit);
    }
    *value = static_cast<std::uint16_t>(result);
    return true;
}

std::string_view lineAt(const std::string& bytes, std::size_t at, std::size_t* next) {
    const std::size_t end = bytes.find('\n', at);
    *next = end == std::string::npos ? bytes.size() : end + 1;
    return std::string_view(bytes).substr(at, (end == std::string::npos ? bytes.size() : end) - at);
}

// Vendor lines start in column 0 with four hex digits, two spaces and the name.
bool vendorLine(std::string_view line, std::uint16_t* vendor) {
    return line.size() > 6 && line[0] != '\t' && line[0] != '#' && hexValue(line.substr(0, 4), vendor);
}

void indexVendors(IndexedList& list) {
    std::size_t next = 0;
    for (std::size_t at = 0; at < list.bytes.size(); at = next) {
        std::uint16_t vendor = 0;
        if (vendorLine(lineAt(list.bytes, at, &next), &vendor)) list.vendorLines.emplace(vendor, at);
    }
}

IndexedList loadList(const std::string& path, const FileIdentity& identity) {
    IndexedList list;
    list.identity = identity;
    // Debian's list is 1.4 MB; anything far larger is not the list.
    const int result = readBoundedFile(path, FileReadRules{}, &list.bytes);
    if (result == EFBIG) {
        const std::string text = path + " is larger than " + std::to_string(largestInputFile >> 20) +
                                 " MB, so it is not a PCI ID list; host controllers are named without it.";
        recordMessageBox(text.c_str(), "Vorlank - PCI ID list not used");
    }
    list.usable = result == 0;
    if (!list.usable) list.bytes.clear();
    else indexVendors(list);
    return list;
}

// The list as it is on disk now: the kept one while the file is unchanged.
const IndexedList* currentList(const std::string& path) {
    struct stat status {};
    if (stat(path.c_str(), &status) != 0 || !S_ISREG(status.st_mode)) {
        lists.erase(path);
        return nullptr;
    }
    const FileIdentity identity = identityOf(status);
    const auto kept = lists.find(path);
    if (kept != lists.end() && kept->second.identity == identity) return &kept->second;
    return &lists.insert_or_assign(path, loadList(path, identity)).first->second;
}

bool sameHexNoCase(std::string_view text, std::uint16_t value) {
    std::uint16_t parsed = 0;
    return hexValue(text, &parsed) && parsed == value;
}

}  // namespace

PciNames pciNames(const std::string& listPath, std::uint16_t vendor, std::uint16_t device) {
    PciNames names;
    const IndexedList* list = currentList(listPath);
    if (list == nullptr || !list->usable) return names;
    const auto found = list->vendorLines.find(vendor);
    if (found == list->vendorLines.end()) return names;
    std::size_t next = 0;
    names.vendor = std::string(lineAt(list->bytes, found->second, &next).substr(6));
    // Its devices follow with one TAB, subsystems with two; the next line in
    // column 0 ends the vendor.
    while (next < list->bytes.size()) {
        const std::string_view line = lineAt(list->bytes, next, &next);
        if (line.empty() || line[0] == '#') continue;
        if (line[0] != '\t') break;
        if (line.size() > 7 && line[1] != '\t' && sameHexNoCase(line.substr(1, 4), device)) {
            names.device = std::string(line.substr(7));
            break;
        }
    }
    return names;
}

std::string pciDeviceName(const std::string& listPath, std::uint16_t vendor, std::uint16_t device) {
    const PciNames names = pciNames(listPath, vendor, device);
    return names.device.empty() ? std::string() : names.vendor + " " + names.device;
}
