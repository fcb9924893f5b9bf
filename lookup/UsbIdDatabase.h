// Vendor and product names from the local copy of the public USB ID list.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

inline constexpr const char* usbIdFileName = "Usb-id.txt";
inline constexpr const char* notInDataFile = "Not in data file";

struct UsbIdNames {
    std::string vendorName;
    std::string productName;
};

// Loaded at the first lookup of the run, kept for the run: views into the
// file's bytes, which the database keeps as long.
extern std::vector<std::string_view> usbIdLines;

// The lines the look-ups of the run have used (each vendor and product
// line found), in file order, each ending in LF: a list that gives every
// one of those look-ups the same answer.
std::string usedUsbIdLines();

// Counts line (an index into usbIdLines) as used, for the look-ups of the
// other sections: a line and the lines above it on its path, each counted,
// give the same answer from the used lines alone.
void countUsbIdLineAsUsed(std::size_t line);

// vendorHex and productHex: four hexadecimal digits each.
UsbIdNames lookupUsbIds(const std::string& vendorHex, const std::string& productHex);

// The name of the ID list's device class ("C 03  Human Interface Device"),
// from the list the run has loaded; empty where it names none. The line
// counts as used, so that a capture's list names the class too.
std::string lookupUsbIdClassName(std::uint8_t classCode);

// A line that the box saying the list is missing adds from now on, on a
// system that has the list to install (empty, as at start: the box as
// vorlank.exe shows it). The front end gives it before each scan.
void useMissingIdListNote(const std::string& note);

// The file's bytes split into lines: CR LF, CR or LF ends a line, Ctrl-Z
// ends the text. The views point into bytes.
std::vector<std::string_view> splitUsbIdLines(const std::string& bytes);

// Forgets the load, as a new run would; for tests and benchmarks only.
void forgetUsbIdDatabase();
