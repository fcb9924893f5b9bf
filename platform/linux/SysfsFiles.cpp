#include "platform/linux/SysfsFiles.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>

#include "platform/common/InputFile.h"
#include "platform/linux/ScanView.h"

SysfsRoot sysfsRoot;

namespace {

// Attributes are a page at most; the descriptor files of devices with many
// configurations are the largest thing read.
constexpr std::size_t attributeBytes = 4096;

bool insideTree(const std::string& path) {
    if (!sysfsRoot.copiedTree) return true;
    return path.size() > sysfsRoot.prefix.size() && path.compare(0, sysfsRoot.prefix.size(), sysfsRoot.prefix) == 0 &&
           path[sysfsRoot.prefix.size()] == '/';
}

bool plainName(const std::string& name) {
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
           name.find('\0') == std::string::npos;
}

}  // namespace

std::string rootedPath(const std::string& absolutePath) { return sysfsRoot.prefix + absolutePath; }

std::string rootedFileInTree(const std::string& absolutePath) {
    const std::string path = rootedPath(absolutePath);
    std::error_code error;
    const std::filesystem::path resolved = std::filesystem::canonical(path, error);
    // A missing file (or a link loop) the caller finds missing by itself.
    return error || insideTree(resolved.string()) ? path : std::string();
}

namespace {

// In a copied tree no folder between the root and a file may be a link: one
// put in place of a device's power folder, an interface or sys/bus would
// lead the read out of the tree. Each folder below the root is plain only
// when its parent is (isPlainFolder), and the view keeps what each is.
bool hasParentInTree(const std::string& path) {
    return sysfsRoot.copiedTree && !sysfsRoot.prefix.empty() && insideTree(path) &&
           path.rfind('/') > sysfsRoot.prefix.size();
}

std::string parentOf(const std::string& path) { return path.substr(0, path.rfind('/')); }

bool noLinkOnTheWay(const std::string& path) { return !hasParentInTree(path) || isPlainFolder(parentOf(path)); }

FolderLookup resolveDeviceFolder(const std::string& name) {
    if (!plainName(name)) return {ENOENT, {}};
    std::error_code error;
    // canonical gives up on link loops with ELOOP instead of spinning.
    const std::filesystem::path resolved =
        std::filesystem::canonical(rootedPath("/sys/bus/usb/devices/" + name), error);
    if (error) return {error.value(), {}};
    const std::string text = resolved.string();
    if (!insideTree(text)) return {ENOENT, {}};
    if (!isPlainFolder(text)) return {ENOTDIR, {}};
    return {0, text};
}

std::vector<std::string> listDeviceNames() {
    std::vector<std::string> names;
    const std::string folder = rootedPath("/sys/bus/usb/devices");
    if (!isPlainFolder(folder)) return names;
    std::error_code error;
    std::filesystem::directory_iterator entries(folder, error);
    if (error) return names;
    for (const auto& entry : entries) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// One read of a whole regular file, never through a link, kept only as long
// as the bytes it returned; a file past the bound gives its first bytes.
FileRead readRegularFile(const std::string& path, std::size_t maxBytes) {
    FileRead result;
    if (!noLinkOnTheWay(path)) {
        result.error = ENOENT;
        return result;
    }
    result.error = readBoundedFile(path, FileReadRules{maxBytes, false, false, true}, &result.bytes);
    return result;
}

}  // namespace

int usbDeviceFolder(const std::string& name, std::string* folder) {
    const FolderLookup* kept = viewedDeviceFolder(name);
    const FolderLookup lookup = kept != nullptr ? *kept : resolveDeviceFolder(name);
    if (kept == nullptr) keepDeviceFolder(name, lookup);
    if (lookup.error == 0) *folder = lookup.folder;
    return lookup.error;
}

std::vector<std::string> usbDeviceNames() {
    if (const std::vector<std::string>* kept = viewedDeviceNames()) return *kept;
    std::vector<std::string> names = listDeviceNames();
    keepDeviceNames(names);
    return names;
}

int readFileBytes(const std::string& path, std::size_t maxBytes, std::string* bytes) {
    if (const FileRead* kept = viewedFile(path)) {
        *bytes = kept->bytes;
        return kept->error;
    }
    FileRead read = readRegularFile(path, maxBytes);
    keepFile(path, read);
    *bytes = std::move(read.bytes);
    return read.error;
}

int readAttributeText(const std::string& folder, const std::string& attribute, std::string* text) {
    const int result = readFileBytes(folder + "/" + attribute, attributeBytes, text);
    if (result != 0) return result;
    if (!text->empty() && text->back() == '\n') text->pop_back();
    return 0;
}

int readAttributeNumber(const std::string& folder, const std::string& attribute, int base, std::uint32_t* number) {
    std::string text;
    const int result = readAttributeText(folder, attribute, &text);
    if (result != 0) return result;
    const std::size_t start = text.find_first_not_of(' ');
    if (start == std::string::npos) return EBADMSG;
    const char* digits = text.c_str() + start;
    if (*digits == '-' || *digits == '+') return EBADMSG;
    char* end = nullptr;
    errno = 0;
    const unsigned long value = std::strtoul(digits, &end, base);
    if (end == digits || *end != '\0' || errno != 0 || value > 0xFFFFFFFFul) return EBADMSG;
    *number = static_cast<std::uint32_t>(value);
    return 0;
}

bool isPlainFolder(const std::string& path) {
    const int kept = viewedPlainFolder(path);
    if (kept >= 0) return kept == 1;
    struct stat status {};
    bool plain = lstat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
    if (plain && hasParentInTree(path)) plain = isPlainFolder(parentOf(path));
    keepPlainFolder(path, plain);
    return plain;
}

// readdir's own entry types spare a path object and a stat per entry.
std::vector<std::string> plainSubfolders(const std::string& folder) {
    std::vector<std::string> names;
    // A copied tree's folder may be a link put in place of one (out of the tree).
    if (sysfsRoot.copiedTree && !isPlainFolder(folder)) return names;
    DIR* listing = opendir(folder.c_str());
    if (listing == nullptr) return names;
    while (const dirent* entry = readdir(listing)) {
        const std::string name = entry->d_name;
        if (name == "." || name == "..") continue;
        if (entry->d_type == DT_DIR || (entry->d_type == DT_UNKNOWN && isPlainFolder(folder + "/" + name)))
            names.push_back(name);
    }
    closedir(listing);
    std::sort(names.begin(), names.end());
    return names;
}
