// The system's PCI ID list (pci.ids), which names the host controllers.
//
// The list is read and indexed once per process and kept while the file
// stays the same (same inode, size and modification time), so a scan with
// several controllers, and every refresh after it, reads it once. It is
// read only when it is a regular file (opened without blocking, so a FIFO
// never stalls the scan) of at most 64 MB; a larger one gets one message
// naming it and the controllers are named without it.
#pragma once

#include <cstdint>
#include <string>

// "Vendor Device" of a PCI ID pair; empty when the file or either entry is missing.
std::string pciDeviceName(const std::string& listPath, std::uint16_t vendor, std::uint16_t device);
