#include "usbhost/UsbHostAccess.h"

DeviceHandle openHostDevice(const std::string& path, std::uint32_t* lastError) {
    return platform->openDevice(path.c_str(), lastError);
}

void closeHostDevice(DeviceHandle device) { platform->closeDevice(device); }

std::string driverNameText(const std::uint8_t* utf16le, std::size_t byteCount) {
    std::string text = platform->wideToAnsi(utf16le, byteCount / 2);
    const std::size_t nul = text.find('\0');
    if (nul != std::string::npos) text.resize(nul);
    return text;
}
