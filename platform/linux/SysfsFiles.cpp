#include "platform/linux/SysfsFiles.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "platform/common/InputFile.h"
#include "platform/linux/ScanView.h"
#include "platform/linux/SysfsNames.h"

SysfsRoot sysfsRoot;

namespace {

// Attributes are a page at most; the descriptor files of devices with many
// configurations are the largest thing read.
constexpr std::size_t attributeBytes = 4096;

constexpr const char* busDevicesFolder = "/sys/bus/usb/devices";

bool insideTree(std::string_view path) {
    if (!sysfsRoot.copiedTree) return true;
    return path.size() > sysfsRoot.prefix.size() && path.compare(0, sysfsRoot.prefix.size(), sysfsRoot.prefix) == 0 &&
           path[sysfsRoot.prefix.size()] == '/';
}

bool plainName(const std::string& name) {
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
           name.find('\0') == std::string::npos;
}

// One read of a whole file, never through a link, kept only as long as the
// bytes it returned; a file past the bound gives its first bytes. Only
// regular files are read from a copied tree; the live sysfs holds nothing
// else, so there the file is not asked what it is.
FileReadRules attributeRules(std::size_t maxBytes) {
    return FileReadRules{maxBytes, false, false, true, !sysfsRoot.copiedTree};
}

std::string_view parentOf(std::string_view path) { return path.substr(0, path.rfind('/')); }

std::string_view nameIn(std::string_view path) { return path.substr(path.rfind('/') + 1); }

std::string joined(std::string_view folder, std::string_view name) {
    std::string path;
    path.reserve(folder.size() + 1 + name.size());
    return path.append(folder).append(1, '/').append(name);
}

}  // namespace

std::string rootedPath(const std::string& absolutePath) { return sysfsRoot.prefix + absolutePath; }

std::string rootedFileInTree(const std::string& absolutePath) {
    const std::string path = rootedPath(absolutePath);
    if (!sysfsRoot.copiedTree) return path;
    std::error_code error;
    const std::filesystem::path resolved = std::filesystem::canonical(path, error);
    // A missing file (or a link loop) the caller finds missing by itself.
    return error || insideTree(resolved.string()) ? path : std::string();
}

std::string linkedPath(const std::string& linkFolder, const std::string& target) {
    const std::string joined = !target.empty() && target[0] == '/' ? rootedPath(target) : linkFolder + "/" + target;
    std::vector<std::string_view> names;
    for (std::size_t start = 0; start < joined.size();) {
        const std::size_t end = std::min(joined.find('/', start), joined.size());
        const std::string_view name(joined.data() + start, end - start);
        if (name == "..") {
            if (!names.empty()) names.pop_back();
        } else if (!name.empty() && name != ".") {
            names.push_back(name);
        }
        start = end + 1;
    }
    std::string path;
    for (const std::string_view name : names) path.append(1, '/').append(name);
    return path.empty() ? "/" : path;
}

namespace {

// In a copied tree no folder between the root and a file may be a link: one
// put in place of a device's power folder, an interface or sys/bus would
// lead the read out of the tree. Each folder below the root is plain only
// when its parent is (isPlainFolder), and the view keeps what each is.
bool hasParentInTree(std::string_view path) {
    return sysfsRoot.copiedTree && !sysfsRoot.prefix.empty() && insideTree(path) &&
           path.rfind('/') > sysfsRoot.prefix.size();
}

// A folder of a copied tree is read only when it, and every folder above it
// up to the root, is a folder itself.
bool plainOnTheWay(std::string_view folder) { return !hasParentInTree(folder) || isPlainFolder(folder); }

// A copied tree may hold anything: the folder is resolved link by link, and
// must stay inside the tree and be a folder itself.
FolderLookup copiedDeviceFolder(const std::string& name) {
    std::error_code error;
    // canonical gives up on link loops with ELOOP instead of spinning.
    const std::filesystem::path resolved = std::filesystem::canonical(rootedPath(busDevicesFolder) + "/" + name, error);
    if (error) return {error.value(), {}};
    const std::string text = resolved.string();
    if (!insideTree(text)) return {ENOENT, {}};
    if (!isPlainFolder(text)) return {ENOTDIR, {}};
    return {0, text};
}

// The live tree's bus links name the device folder relative to the links'
// own folder ("../../../devices/pci0000:00/0000:00:14.0/usb1"): one readlink.
FolderLookup liveDeviceFolder(const std::string& name) {
    const std::string folder = rootedPath(busDevicesFolder);
    const std::string link = folder + "/" + name;
    std::string target;
    const int error = readLinkTarget(link, &target);
    if (error != 0) return error == EINVAL && isPlainFolder(link) ? FolderLookup{0, link} : FolderLookup{error, {}};
    return {0, linkedPath(folder, target)};
}

// A device lies in the folder of the hub it hangs on: once the hub is
// known, the device's folder needs no link read.
FolderLookup liveFolderBelowHub(const std::string& name) {
    std::string hubName, hubFolder;
    if (!hubOfDeviceName(name, &hubName) || usbDeviceFolder(hubName, &hubFolder) != 0) return {ENOENT, {}};
    const std::string folder = hubFolder + "/" + name;
    return isPlainFolder(folder) ? FolderLookup{0, folder} : FolderLookup{ENOENT, {}};
}

FolderLookup resolveDeviceFolder(const std::string& name) {
    if (!plainName(name)) return {ENOENT, {}};
    if (sysfsRoot.copiedTree) return copiedDeviceFolder(name);
    const FolderLookup belowHub = liveFolderBelowHub(name);
    return belowHub.error == 0 ? belowHub : liveDeviceFolder(name);
}

std::vector<std::string> listDeviceNames() {
    std::vector<std::string> names;
    const std::string folder = rootedPath(busDevicesFolder);
    std::vector<FolderEntry> entries;
    if (!plainOnTheWay(folder) || listFolder(folder, &entries) != 0) return names;
    for (FolderEntry& entry : entries) names.push_back(std::move(entry.name));
    std::sort(names.begin(), names.end());
    return names;
}

// The kept descriptor of a viewed folder, opened at its first use: from its
// parent's descriptor where the view holds one, so that the kernel walks one
// name. -1 when it cannot be opened (openError says why) or when no more
// folders may be kept (openError 0: its files are opened by path).
int openFolder(std::string_view path, int flags) {
    const ViewedFolder* parent = keptFolder(parentOf(path));
    if (parent != nullptr && parent->file.isOpen())
        return openat(parent->file.fd, std::string(nameIn(path)).c_str(), flags);
    return open(std::string(path).c_str(), flags);
}

// Opened for reading, so that the same descriptor lists the folder; a folder
// that may be searched but not read is opened as a path alone.
int folderDescriptor(std::string_view path, ViewedFolder& folder) {
    if (folder.tried) return folder.file.fd;
    folder.tried = true;
    if (!mayKeepAnotherFolder()) return -1;
    constexpr int flags = O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
    folder.file = OwnedFile(openFolder(path, O_RDONLY | flags));
    if (!folder.file.isOpen() && errno == EACCES) folder.file = OwnedFile(openFolder(path, O_PATH | flags));
    folder.openError = folder.file.isOpen() ? 0 : errno;
    return folder.file.fd;
}

FileRead readInFolder(std::string_view folderPath, ViewedFolder& folder, const std::string& name,
                      std::size_t maxBytes) {
    FileRead read;
    const int descriptor = folderDescriptor(folderPath, folder);
    if (descriptor >= 0)
        read.error = readBoundedFileAt(descriptor, name.c_str(), attributeRules(maxBytes), &read.bytes);
    else if (folder.openError != 0)
        read.error = folder.openError;
    else
        read.error = readBoundedFile(joined(folderPath, name), attributeRules(maxBytes), &read.bytes);
    return read;
}

// A file of a folder: kept in the view, read once.
int readFolderFile(std::string_view folderPath, std::string_view name, std::size_t maxBytes, std::string* bytes) {
    if (!plainOnTheWay(folderPath)) return ENOENT;
    ViewedFolder* folder = viewedFolder(folderPath);
    if (folder == nullptr) {
        FileRead read;
        read.error = readBoundedFile(joined(folderPath, name), attributeRules(maxBytes), &read.bytes);
        *bytes = std::move(read.bytes);
        return read.error;
    }
    auto kept = folder->files.find(name);
    if (kept == folder->files.end()) {
        std::string key(name);
        FileRead read = readInFolder(folderPath, *folder, key, maxBytes);
        kept = folder->files.emplace(std::move(key), std::move(read)).first;
    }
    *bytes = kept->second.bytes;
    return kept->second.error;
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

int readFileBytes(std::string_view path, std::size_t maxBytes, std::string* bytes) {
    return readFolderFile(parentOf(path), nameIn(path), maxBytes, bytes);
}

int readAttributeText(std::string_view folder, std::string_view attribute, std::string* text) {
    // An attribute below a subfolder ("power/control") is that folder's file.
    const int result = attribute.find('/') == std::string_view::npos
                           ? readFolderFile(folder, attribute, attributeBytes, text)
                           : readFileBytes(joined(folder, attribute), attributeBytes, text);
    if (result != 0) return result;
    if (!text->empty() && text->back() == '\n') text->pop_back();
    return 0;
}

int readAttributeNumber(std::string_view folder, std::string_view attribute, int base, std::uint32_t* number) {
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

namespace {

// getdents64 on the folder's own descriptor, from its start.
int listOpenFolder(int folder, std::vector<FolderEntry>* entries) {
    alignas(8) char buffer[16384];
    for (;;) {
        const ssize_t got = getdents64(folder, buffer, sizeof buffer);
        if (got < 0) return errno;
        if (got == 0) return 0;
        for (ssize_t at = 0; at < got;) {
            dirent64 entry;
            std::memcpy(&entry, buffer + at, offsetof(dirent64, d_name));
            const char* const name = buffer + at + offsetof(dirent64, d_name);
            if (std::strcmp(name, ".") != 0 && std::strcmp(name, "..") != 0) entries->push_back({name, entry.d_type});
            at += entry.d_reclen;
        }
    }
}

int listFolderByPath(std::string_view path, std::vector<FolderEntry>* entries) {
    DIR* const listing = opendir(std::string(path).c_str());
    if (listing == nullptr) return errno;
    while (const dirent* entry = readdir(listing))
        if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
            entries->push_back({entry->d_name, entry->d_type});
    closedir(listing);
    return 0;
}

FolderListing listingOf(std::string_view path, ViewedFolder& folder) {
    FolderListing listing;
    const int descriptor = folderDescriptor(path, folder);
    if (descriptor >= 0) {
        listing.error = listOpenFolder(descriptor, &listing.entries);
        if (listing.error != EBADF) return listing;  // EBADF: opened as a path alone
        listing = FolderListing{};
    } else if (folder.openError != 0) {
        listing.error = folder.openError;
        return listing;
    }
    listing.error = listFolderByPath(path, &listing.entries);
    return listing;
}

LinkRead readLinkIn(std::string_view path, ViewedFolder* parent) {
    char target[PATH_MAX];
    const int descriptor = parent == nullptr ? -1 : folderDescriptor(parentOf(path), *parent);
    const ssize_t length = descriptor >= 0
                               ? readlinkat(descriptor, std::string(nameIn(path)).c_str(), target, sizeof target)
                               : readlink(std::string(path).c_str(), target, sizeof target);
    if (length < 0) return {errno, {}};
    if (static_cast<std::size_t>(length) == sizeof target) return {ENAMETOOLONG, {}};
    return {0, std::string(target, static_cast<std::size_t>(length))};
}

}  // namespace

int listFolder(std::string_view path, std::vector<FolderEntry>* entries) {
    ViewedFolder* folder = viewedFolder(path);
    if (folder == nullptr) return listFolderByPath(path, entries);
    if (!folder->listing) folder->listing = listingOf(path, *folder);
    *entries = folder->listing->entries;
    return folder->listing->error;
}

int readLinkTarget(std::string_view path, std::string* target) {
    ViewedFolder* parent = viewedFolder(parentOf(path));
    if (parent == nullptr) {
        const LinkRead read = readLinkIn(path, nullptr);
        *target = read.target;
        return read.error;
    }
    auto kept = parent->links.find(nameIn(path));
    if (kept == parent->links.end())
        kept = parent->links.emplace(std::string(nameIn(path)), readLinkIn(path, parent)).first;
    *target = kept->second.target;
    return kept->second.error;
}

bool isPlainFolder(std::string_view path) {
    const std::string_view parentPath = parentOf(path);
    ViewedFolder* parent = viewedFolder(parentPath);
    struct stat status {};
    if (parent == nullptr) {
        const bool plain = lstat(std::string(path).c_str(), &status) == 0 && S_ISDIR(status.st_mode);
        return plain && (!hasParentInTree(path) || isPlainFolder(parentPath));
    }
    const auto kept = parent->plainFolders.find(nameIn(path));
    if (kept != parent->plainFolders.end()) return kept->second;
    std::string name(nameIn(path));
    const int descriptor = folderDescriptor(parentPath, *parent);
    bool plain = false;
    if (descriptor >= 0)
        plain = fstatat(descriptor, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(status.st_mode);
    else if (parent->openError == 0)
        plain = lstat(std::string(path).c_str(), &status) == 0 && S_ISDIR(status.st_mode);
    if (plain && hasParentInTree(path)) plain = isPlainFolder(parentPath);
    parent->plainFolders.emplace(std::move(name), plain);
    return plain;
}

// The listing's own entry types spare a stat per entry.
std::vector<std::string> plainSubfolders(const std::string& folder) {
    std::vector<std::string> names;
    std::vector<FolderEntry> entries;
    // A copied tree's folder may be a link put in place of one (out of the tree).
    if (!plainOnTheWay(folder) || listFolder(folder, &entries) != 0) return names;
    for (const FolderEntry& entry : entries)
        if (entry.type == DT_DIR || (entry.type == DT_UNKNOWN && isPlainFolder(folder + "/" + entry.name)))
            names.push_back(entry.name);
    std::sort(names.begin(), names.end());
    return names;
}
