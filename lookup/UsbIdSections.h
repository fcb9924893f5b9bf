// Names from the sections of the USB ID list beyond the vendors: classes (C),
// audio and video terminal types (AT, VT), HID descriptor types (HID), report
// items (R), usages (HUT), languages (L), country codes (HCC), physical
// descriptor biases and items (BIAS, PHY). Read from the lines the vendor and
// product look-up loads, with its rules: the first line that matches, from the
// file's first line on; a line's children are the tab-indented lines right
// below it. Each name found counts its lines as used (usedUsbIdLines).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// The name of key in section ("C 03  Human Interface Device" for "C", 3);
// empty when the list has none (or there is no list).
std::string usbIdSectionName(std::string_view section, std::uint32_t key);

// The name of the child subKey of that line ("\t01  Boot Interface Subclass").
std::string usbIdSectionName(std::string_view section, std::uint32_t key, std::uint32_t subKey);

// The name of the grandchild subSubKey ("\t\t01  Keyboard").
std::string usbIdSectionName(std::string_view section, std::uint32_t key, std::uint32_t subKey,
                             std::uint32_t subSubKey);

// Vendor and product names, as lookupUsbIds finds them; empty when the list
// has none.
std::string usbIdVendorName(std::uint16_t vendor);
std::string usbIdProductName(std::uint16_t vendor, std::uint16_t product);
