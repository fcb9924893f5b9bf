// The system's PCI ID list (pci.ids), which names the host controllers.
//
// The list is mapped into memory once per process and kept while the file
// stays the same (same inode, size and modification time); each vendor asked
// for is searched once, from the list's first line, and nothing else of the
// list is read or indexed. It is mapped only when it is a regular file
// (opened without blocking, so a FIFO never stalls the scan) of at most
// 64 MB; a larger one gets one message naming it and the controllers are
// named without it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Where Debian's pci.ids and hwdata packages put the list, in the order
// they are tried; below a copied tree's root, so a copy names its
// controllers from its own list only.
inline constexpr const char* systemPciIdLists[] = {"/usr/share/misc/pci.ids", "/usr/share/hwdata/pci.ids"};

// The vendor's and the device's names of a PCI ID pair, each empty when the
// list lacks it (the device's too when the vendor is missing).
struct PciNames {
    std::string vendor;
    std::string device;
};
PciNames pciNames(const std::string& listPath, std::uint16_t vendor, std::uint16_t device);

// Looks up several pairs at once, for the names to come: one pass from the
// list's first line for all their vendors, one pass of each vendor's block
// for its devices. pciNames then gives each pair the answer it would have
// found on its own.
struct PciIds {
    std::uint16_t vendor;
    std::uint16_t device;
};
void findPciNames(const std::string& listPath, const std::vector<PciIds>& ids);

// "Vendor Device" of a PCI ID pair; empty when the file or either entry is missing.
std::string pciDeviceName(const std::string& listPath, std::uint16_t vendor, std::uint16_t device);
