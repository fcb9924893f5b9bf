// Guarded reading of the sysfs tree (live, or a copied tree below a root).
//
// Every read is bounded in size, refuses anything but a regular file and
// never follows a symbolic link for an attribute (nor, in a copied tree, for
// a folder on its way); device folders are resolved once through their bus
// links, and in a copied tree a link that leads out of the tree counts as
// missing. A bad tree therefore gives
// errors, never a hang or a read of the live machine.
//
// While a scan view is active (ScanView.h) every read, resolution and
// listing here is done once and answered from the view after that.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/linux/ScanView.h"

// Where the tree starts: "" for the live machine, else the copied tree's
// folder (resolved). A copied tree is only ever read.
struct SysfsRoot {
    std::string prefix;
    bool copiedTree = false;
};

extern SysfsRoot sysfsRoot;

// prefix + "/sys/..." etc.
std::string rootedPath(const std::string& absolutePath);

// rootedPath for a file that may be a link (an ID list): empty where, in a
// copied tree, its links lead out of the tree, so that it counts as missing
// there rather than being read from elsewhere.
std::string rootedFileInTree(const std::string& absolutePath);

// The folder a link's target names, from the link's own folder: joined and
// with "." and ".." taken out by the names alone, as the kernel's relative
// links in sysfs are written ("../../devices/pci0000:00/0000:00:14.0/usb1").
std::string linkedPath(const std::string& linkFolder, const std::string& target);

// The resolved folder of a USB device or interface named as in
// /sys/bus/usb/devices ("usb1", "1-2.3", "1-0:1.0"). Returns 0 and sets
// *folder, or the errno of the failure (ENOENT for a link out of the tree).
int usbDeviceFolder(const std::string& name, std::string* folder);

// The names in /sys/bus/usb/devices; empty when the folder is missing.
std::vector<std::string> usbDeviceNames();

// Reads at most maxBytes of a regular file. Returns 0 or the errno. A
// view keeps one read per path, so a file is always read with one bound.
int readFileBytes(std::string_view path, std::size_t maxBytes, std::string* bytes);

// An attribute's text without its closing line feed. Returns 0 or the errno.
int readAttributeText(std::string_view folder, std::string_view attribute, std::string* text);

// An attribute read as a number in the given base (10 or 16, "0x" allowed),
// leading blanks allowed. Returns 0, the errno of the read, or EBADMSG
// when the text is empty or not a number.
int readAttributeNumber(std::string_view folder, std::string_view attribute, int base, std::uint32_t* number);

// True when folder/name is a directory itself, not a link (in a copied
// tree, nor below one).
bool isPlainFolder(std::string_view path);

// The real folders (not links) inside a folder, by name: a link never leads
// a walk out of a device, or out of a copied tree.
std::vector<std::string> plainSubfolders(const std::string& folder);

// The entries of a folder, "." and ".." left out, in the kernel's order.
// Returns 0 or the errno.
int listFolder(std::string_view path, std::vector<FolderEntry>* entries);

// What a symbolic link says, never followed. Returns 0 or the errno.
int readLinkTarget(std::string_view path, std::string* target);
