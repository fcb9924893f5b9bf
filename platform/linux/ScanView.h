// What one scan has read of the Linux USB tree.
//
// A scan asks the same sysfs files many times over (a hub's port count once
// per port, a device's descriptors for every request about it), so while a
// scan runs every read is kept here and answered again from memory: each
// attribute is read at most once per scan, each usbfs node opened at most
// once. The view is dropped when the scan ends, with every node it opened,
// so nothing read in one scan answers a request of the next.
//
// The front end begins a view before a scan and ends it once it has read
// what it needs of the scan's tree (the kernel's details of its nodes), both
// through the hosted table; outside a view every read goes to the system.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/common/OwnedFile.h"

// Starts a fresh view; one still open is dropped first.
void beginScanView();

// Drops the view: its files, and the usbfs nodes it opened are closed.
void endScanView();

bool scanViewActive();

// The outcome of one read of a file: 0 and its bytes, or the errno.
struct FileRead {
    int error = 0;
    std::string bytes;
};

// The kept read of path, or null when the view has none (or none is active).
const FileRead* viewedFile(const std::string& path);
// Keeps a read for the rest of the view (nothing when none is active).
void keepFile(const std::string& path, const FileRead& read);

// The same for a device folder's resolution (name in /sys/bus/usb/devices
// to its resolved folder), a plain-folder test and the bus device listing.
struct FolderLookup {
    int error = 0;
    std::string folder;
};
const FolderLookup* viewedDeviceFolder(const std::string& name);
void keepDeviceFolder(const std::string& name, const FolderLookup& lookup);

// -1 when the view has no answer yet, else 0 or 1.
int viewedPlainFolder(const std::string& path);
void keepPlainFolder(const std::string& path, bool plain);

const std::vector<std::string>* viewedDeviceNames();
void keepDeviceNames(const std::vector<std::string>& names);

// A device's usbfs node, opened for writing once per view.
struct UsbfsNode {
    bool tried = false;
    OwnedFile file;         // closed with the view
    int openError = 0;      // errno of the failed open (EACCES, EPERM, ...)
};
// The view's entry for (bus, device), created empty; null outside a view
// (the caller then opens and closes the node itself).
UsbfsNode* viewedUsbfsNode(std::uint32_t bus, std::uint32_t device);
