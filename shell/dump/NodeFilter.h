// vorlank-dump's filters, as lsusb takes the first two: -d VENDOR:[PRODUCT]
// (hexadecimal IDs), -s [[BUS]:][DEVICE] (decimal numbers) and --path
// PORTPATH (1-2, 3-1.4). A node matches when every filter given holds for
// it: -d a device or hub by the IDs the scan read, -s a device or hub by the
// kernel's bus and device number, --path a port or what hangs on it by the
// kernel's port path. A dump shows the nodes that match and their ancestors.
#pragma once

#include <cstdint>
#include <string>

#include "shell/dump/DumpFormat.h"

struct NodeFilter {
    bool byVendor = false;
    std::uint16_t vendorId = 0;
    bool byProduct = false;
    std::uint16_t productId = 0;
    bool byBus = false;
    std::uint32_t bus = 0;
    bool byDevice = false;
    std::uint32_t device = 0;
    std::string portPath;  // empty: any
};

// The value of -d, -s or --path into filter; false, with the fault, for a
// value of another form.
bool readIdFilter(const std::string& value, NodeFilter* filter, std::string* fault);
bool readBusDeviceFilter(const std::string& value, NodeFilter* filter, std::string* fault);
bool readPortPathFilter(const std::string& value, NodeFilter* filter, std::string* fault);

bool filtersNodes(const NodeFilter& filter);

// -s and --path read the kernel's details; -d only what the scan read.
bool filterReadsDetails(const NodeFilter& filter);

// After the scan and its details: the nodes a dump shows.
NodeSelection selectNodes(const NodeFilter& filter);
