// UsbHostAccess: the host controller and hub requests, over the platform table.
#pragma once

#include <cstdint>
#include <string>

#include "platform/Platform.h"
#include "platform/UsbRecords.h"

// Opens a device path; *lastError is GetLastError straight after the open.
DeviceHandle openHostDevice(const std::string& path, std::uint32_t* lastError);
void closeHostDevice(DeviceHandle device);

// Sends one I/O control with the record as request and answer.
template <typename Record>
bool sendHostRequest(DeviceHandle device, std::uint32_t code, Record& record, std::uint32_t* lastError) {
    return platform->ioControl(device, code, &record, static_cast<std::uint32_t>(sizeof(Record)), lastError);
}

// A driver's UTF-16LE name: the first byteCount bytes (an odd last byte
// dropped) in the ANSI code page, cut at the first NUL.
std::string driverNameText(const std::uint8_t* utf16le, std::size_t byteCount);
