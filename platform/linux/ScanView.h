// What one scan has read of the Linux USB tree.
//
// A scan asks the same sysfs files many times over (a hub's port count once
// per port, a device's descriptors for every request about it), so while a
// scan runs every read is kept here and answered again from memory: each
// attribute is read at most once per scan, each usbfs node opened at most
// once. Each folder read from is opened once, and its files are opened
// relative to it (openat), so the kernel walks a file's path only once per
// folder. The view is dropped when the scan ends, with every folder and node
// it opened, so nothing read in one scan answers a request of the next.
//
// The front end begins a view before a scan and ends it once it has read
// what it needs of the scan's tree (the kernel's details of its nodes), both
// through the hosted table; outside a view every read goes to the system.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/common/OwnedFile.h"
#include "platform/linux/UsbfsCalls.h"

// Starts a fresh view; one still open is dropped first.
void beginScanView();

// Drops the view: its files, and the folders and usbfs nodes it opened are closed.
void endScanView();

bool scanViewActive();

// A number of its own for every view, 0 outside one: what is worked out from
// the view's reads may be kept as long as this stays the same.
std::uint64_t scanViewGeneration();

// Maps by name that are searched with a view of a name, without a copy.
struct NameHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view name) const { return std::hash<std::string_view>{}(name); }
};
template <typename Value>
using NameMap = std::unordered_map<std::string, Value, NameHash, std::equal_to<>>;

// The outcome of one read of a file: 0 and its bytes, or the errno.
struct FileRead {
    int error = 0;
    std::string bytes;
};

// One entry of a folder's listing: its name and readdir's type (DT_DIR, DT_LNK, ...).
struct FolderEntry {
    std::string name;
    unsigned char type = 0;
};

struct FolderListing {
    int error = 0;
    std::vector<FolderEntry> entries;  // as the kernel lists them, "." and ".." left out
};

struct LinkRead {
    int error = 0;
    std::string target;
};

// A folder as the view has it: its descriptor, opened at its first use
// (never through a link at its own name), and what was read in it.
struct ViewedFolder {
    bool tried = false;
    OwnedFile file;
    int openError = 0;
    NameMap<FileRead> files;  // by name in the folder
    NameMap<bool> plainFolders;  // child name: a folder itself, not a link
    NameMap<LinkRead> links;  // child name: the link's target
    std::optional<FolderListing> listing;
};
// The view's entry for a folder path, created empty; null outside a view.
ViewedFolder* viewedFolder(std::string_view path);
// The entry when the view has one already; null otherwise.
ViewedFolder* keptFolder(std::string_view path);
// Whether one more folder may be kept open: a view keeps a few hundred at
// most, well inside the usual limit of 1024 open files; past that, files
// are opened by their whole path.
bool mayKeepAnotherFolder();

// The same for a device folder's resolution (name in /sys/bus/usb/devices
// to its resolved folder) and the bus device listing.
struct FolderLookup {
    int error = 0;
    std::string folder;
};
const FolderLookup* viewedDeviceFolder(const std::string& name);
void keepDeviceFolder(const std::string& name, const FolderLookup& lookup);

const std::vector<std::string>* viewedDeviceNames();
void keepDeviceNames(const std::vector<std::string>& names);
const std::vector<std::uint32_t>* viewedBusNumbers();
void keepBusNumbers(const std::vector<std::uint32_t>& buses);

// A device's usbfs node, opened for writing once per view.
struct UsbfsNode {
    bool tried = false;
    OwnedUsbfsNode node;  // closed with the view
    int openError = 0;      // errno of the failed open (EACCES, EPERM, ...)
};
// The view's entry for (bus, device), created empty; null outside a view
// (the caller then opens and closes the node itself).
UsbfsNode* viewedUsbfsNode(std::uint32_t bus, std::uint32_t device);
