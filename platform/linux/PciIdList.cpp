#include "platform/linux/PciIdList.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <map>
#include <set>
#include <string_view>
#include <unordered_map>

#include "platform/LineSearch.h"
#include "platform/common/InputFile.h"
#include "platform/common/MessageLog.h"
#include "platform/linux/MappedFile.h"

namespace {

struct FileIdentity {
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    std::int64_t modified = 0;  // nanoseconds
    std::int64_t changed = 0;   // the same, for the inode (a chmod too)
    bool operator==(const FileIdentity&) const = default;
};

struct MappedList {
    FileIdentity identity;
    bool usable = false;  // false: unreadable, or too large (its message shown)
    IdFileBytes file;
    // The vendors asked for: where each one's first line starts, or npos.
    std::map<std::uint16_t, std::size_t> vendorLines;
    std::map<std::uint32_t, PciNames> names;  // by vendor and device, as asked
};

std::unordered_map<std::string, MappedList> lists;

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

std::string_view lineAt(std::string_view bytes, std::size_t at, std::size_t* next) {
    const void* const lineFeed = std::memchr(bytes.data() + at, '\n', bytes.size() - at);
    const std::size_t end = lineFeed == nullptr
                                ? bytes.size()
                                : static_cast<std::size_t>(static_cast<const char*>(lineFeed) - bytes.data());
    *next = lineFeed == nullptr ? bytes.size() : end + 1;
    return bytes.substr(at, end - at);
}

std::size_t lineSizeAt(std::string_view bytes, std::size_t at) {
    std::size_t next = 0;
    return lineAt(bytes, at, &next).size();
}

// Four hex digits of any case at `at` of the line that starts at `line`
// (`at` is line or line + 1), when the line is longer than minimum.
bool hexIdAt(std::string_view bytes, std::size_t line, std::size_t at, std::size_t minimum, std::uint16_t* id) {
    return at + 4 <= bytes.size() && hexValue(bytes.substr(at, 4), id) && lineSizeAt(bytes, line) > minimum;
}

// The first line of each vendor not yet known, from the list's first line
// on, in one pass that ends when all are found. Vendor lines start in column
// 0 with four hex digits, two spaces and the name; devices and subsystems,
// most of the list, are passed at their first byte.
void findVendorLines(MappedList& list, std::set<std::uint16_t> vendors) {
    for (const auto& [vendor, at] : list.vendorLines) vendors.erase(vendor);
    if (vendors.empty()) return;
    for (const std::uint16_t vendor : vendors) list.vendorLines[vendor] = std::string_view::npos;
    const std::string_view bytes = list.file.bytes;
    firstLineWhere(bytes, false, [&](std::size_t at) {
        std::uint16_t vendor = 0;
        if (bytes[at] == '\t' || bytes[at] == '#' || !hexIdAt(bytes, at, at, 6, &vendor) || vendors.erase(vendor) == 0)
            return false;
        list.vendorLines[vendor] = at;
        return vendors.empty();
    });
}

// The names of each device of the vendor, in one pass of its block: its
// devices follow the vendor line with one TAB, subsystems with two; empty
// lines and comments are passed, and the next line of any other kind ends
// the vendor. A device the block lacks has no name.
std::map<std::uint16_t, std::string> deviceNamesAfter(std::string_view bytes, std::size_t vendorAt,
                                                      std::set<std::uint16_t> devices) {
    std::map<std::uint16_t, std::string> names;
    std::size_t next = 0;
    lineAt(bytes, vendorAt, &next);
    const std::string_view block = bytes.substr(next);
    firstLineWhere(block, false, [&](std::size_t at) {
        if (block[at] == '\n' || block[at] == '#') return false;
        if (block[at] != '\t') return true;  // the vendor ends
        std::uint16_t device = 0;
        if (at + 1 == block.size() || block[at + 1] == '\t' || !hexIdAt(block, at, at + 1, 7, &device) ||
            devices.erase(device) == 0)
            return false;
        std::size_t end = 0;
        names[device] = std::string(lineAt(block, at, &end).substr(7));
        return devices.empty();
    });
    return names;
}

MappedList loadList(const std::string& path, const FileIdentity& identity) {
    MappedList list;
    list.identity = identity;
    // Debian's list is 1.4 MB; anything far larger is not the list.
    FileReadStep step = FileReadStep::none;
    const int result = mapBoundedFile(path, largestInputFile, &list.file, &step);
    if (result == EFBIG) {
        const std::string text = path + " is larger than " + std::to_string(largestInputFile >> 20) +
                                 " MB, so it is not a PCI ID list; host controllers are named without it.";
        recordMessageBox(text.c_str(), "Vorlank - PCI ID list not used");
    }
    list.usable = result == 0;
    return list;
}

// The list as it is on disk now: the kept one while the file is unchanged.
MappedList* currentList(const std::string& path) {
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

}  // namespace

void findPciNames(const std::string& listPath, const std::vector<PciIds>& ids) {
    MappedList* list = currentList(listPath);
    if (list == nullptr || !list->usable) return;
    std::map<std::uint16_t, std::set<std::uint16_t>> asked;  // vendor: its devices not yet known
    for (const PciIds& pair : ids)
        if (list->names.count(std::uint32_t{pair.vendor} << 16 | pair.device) == 0)
            asked[pair.vendor].insert(pair.device);
    std::set<std::uint16_t> vendors;
    for (const auto& [vendor, devices] : asked) vendors.insert(vendor);
    findVendorLines(*list, vendors);
    const std::string_view bytes = list->file.bytes;
    for (const auto& [vendor, devices] : asked) {
        const std::size_t vendorAt = list->vendorLines[vendor];
        std::size_t next = 0;
        const std::string vendorName =
            vendorAt == std::string_view::npos ? std::string() : std::string(lineAt(bytes, vendorAt, &next).substr(6));
        std::map<std::uint16_t, std::string> deviceNames;
        if (vendorAt != std::string_view::npos) deviceNames = deviceNamesAfter(bytes, vendorAt, devices);
        for (const std::uint16_t device : devices)
            list->names[std::uint32_t{vendor} << 16 | device] = PciNames{vendorName, deviceNames[device]};
    }
}

PciNames pciNames(const std::string& listPath, std::uint16_t vendor, std::uint16_t device) {
    findPciNames(listPath, {{vendor, device}});
    const auto found = lists.find(listPath);
    if (found == lists.end() || !found->second.usable) return {};
    const auto kept = found->second.names.find(std::uint32_t{vendor} << 16 | device);
    return kept == found->second.names.end() ? PciNames{} : kept->second;
}

std::string pciDeviceName(const std::string& listPath, std::uint16_t vendor, std::uint16_t device) {
    const PciNames names = pciNames(listPath, vendor, device);
    return names.device.empty() ? std::string() : names.vendor + " " + names.device;
}
