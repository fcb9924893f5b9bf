// Device opens and I/O controls of the Linux table: "\\.\HCDn" is the n-th
// bus in bus-number order, "\\.\" + a hub name is that hub.
#pragma once

#include <cstdint>

#include "platform/Platform.h"

DeviceHandle linuxOpenDevice(const char* path, std::uint32_t* lastError);
bool linuxIoControl(DeviceHandle device, std::uint32_t code, void* record, std::uint32_t size,
                    std::uint32_t* lastError);
void linuxCloseDevice(DeviceHandle device);

// Forgets every open handle (a new run).
void closeAllDevices();
