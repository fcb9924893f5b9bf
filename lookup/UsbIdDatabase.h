// Vendor and product names from the local copy of the public USB ID list.
//
// The list is taken from the table at the first look-up of the run (mapped
// into memory on Linux) and kept for the run. Nothing is built from it
// beforehand: a look-up searches the text itself, from the list's first
// line, and what is remembered is what was asked and where the lines
// without a TAB that the searches passed start, so that no search passes a
// byte that an earlier one passed.
#pragma once

#include <cstddef>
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

// vendorHex and productHex: four hexadecimal digits each.
UsbIdNames lookupUsbIds(const std::string& vendorHex, const std::string& productHex);

// The lines the look-ups of the run have used (each vendor and product
// line found), in file order, each ending in LF: a list that gives every
// one of those look-ups the same answer.
std::string usedUsbIdLines();

/* --- Reading the list's sections on demand --- */

// One line of the list (without its line end) and where the next one starts.
struct UsbIdLine {
    std::string_view text;
    std::size_t start = 0;
    std::size_t next = 0;
};

// The first line, from the list's first line on, that starts with head (a
// text without line ends): "C 09  " finds the hub class, a section's first
// line. False when no line does, or there is no list. Takes the list from
// the table first when the run has not yet done so, as a look-up would.
// Each head is searched for once per run, first among the lines without a
// TAB that earlier searches passed, then further into the list.
bool findUsbIdLine(std::string_view head, UsbIdLine* line);

// The line that starts at offset (a line's next): the lines that follow a
// found one, one at a time. False past the list's last line.
bool usbIdLineAt(std::size_t offset, UsbIdLine* line);

// The first line at or after offset that starts with neither a TAB nor a
// line end (a vendor, a section's key line, a comment): a section's key
// lines without passing the lines below each. False when there is none.
bool usbIdTopLineFrom(std::size_t offset, UsbIdLine* line);

// Counts the line that starts at lineStart (a UsbIdLine's start) as used,
// for the look-ups of the other sections: a line and the lines above it on
// its path, each counted, give the same answer from the used lines alone.
void countUsbIdLineAsUsed(std::size_t lineStart);

// A line that the box saying the list is missing adds from now on, on a
// system that has the list to install (empty, as at start: the box as
// vorlank.exe shows it). The front end gives it before each scan.
void useMissingIdListNote(const std::string& note);

// True once a look-up of the run has read a list that holds any text.
bool usbIdListLoaded();

// The file's bytes split into lines: CR LF, CR or LF ends a line, Ctrl-Z
// ends the text. The views point into bytes. The look-ups read lines by the
// same rules, one at a time.
std::vector<std::string_view> splitUsbIdLines(std::string_view bytes);

// Changes whenever the list is forgotten: what was found in one list is
// kept by its readers for as long as this stays the same.
std::uint64_t usbIdListGeneration();

// Forgets the load, as a new run would; for tests and benchmarks only.
void forgetUsbIdDatabase();
