// Device opens and I/O controls of the Linux table: "\\.\HCDn" is the n-th
// bus in bus-number order, "\\.\" + a hub name is that hub.
#pragma once

#include <cstdint>
#include <string>

#include "platform/Platform.h"

DeviceHandle linuxOpenDevice(const char* path, std::uint32_t* lastError);
bool linuxIoControl(DeviceHandle device, std::uint32_t code, void* record, std::uint32_t size,
                    std::uint32_t* lastError);
void linuxCloseDevice(DeviceHandle device);

// The bus a controller's device path ("\\.\HCDn") stands for: the n-th
// in bus-number order. False when it names no controller of the tree.
bool busOfControllerPath(const std::string& path, std::uint32_t* bus);

// Forgets every open handle (a new run).
void closeAllDevices();
