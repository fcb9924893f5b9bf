#include "lookup/UsbIdDatabase.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <set>

#include "platform/Platform.h"

std::vector<std::string_view> usbIdLines;

namespace {

std::string usbIdText;  // the file's bytes, which usbIdLines points into
bool usbIdLoadTried = false;
std::set<std::size_t> usedLines;  // indices into usbIdLines

const char* const missingFileCaption = "Vorlank - Usb-Id file not found";
const char* const missingFileText =
    "Usb-Id file not found !\r\n"
    "Please download fom http://www.linux-usb.org/usb.ids\r\n"
    "and save as Usb-id.txt\r\n"
    "So vendor name and product name can be aviaiable.";

std::string missingFileNote;

void loadUsbIdLines() {
    usbIdLoadTried = true;
    if (!platform->idFilePresent(usbIdFileName)) {
        const std::string text =
            missingFileNote.empty() ? missingFileText : missingFileText + ("\r\n" + missingFileNote);
        platform->messageBox(text.c_str(), missingFileCaption);
        return;
    }
    if (platform->readIdFile(usbIdFileName, &usbIdText)) usbIdLines = splitUsbIdLines(usbIdText);
}

std::string trimSpaces(std::string_view text) {
    const std::size_t first = text.find_first_not_of(' ');
    if (first == std::string_view::npos) return std::string();
    const std::size_t last = text.find_last_not_of(' ');
    return std::string(text.substr(first, last - first + 1));
}

std::string lowerCased(std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// An exact byte comparison of the line's first id.size() characters.
bool matchesId(std::string_view line, const std::string& id) {
    return line.size() >= id.size() && line.compare(0, id.size(), id) == 0;
}

// The first line that is neither a comment nor a product line and whose
// first four characters are the vendor ID; the line count when none is.
// Every look-up passes the list from its first line, so this stays tight.
std::size_t vendorLineOf(const std::string& vendorId) {
    const std::size_t count = usbIdLines.size();
    if (vendorId.size() != 4) return count;
    for (std::size_t i = 0; i < count; ++i) {
        const std::string_view line = usbIdLines[i];
        if (line.size() < 4 || line[0] == '#' || line[0] == '\t') continue;
        if (std::memcmp(line.data(), vendorId.data(), 4) == 0) return i;
    }
    return count;
}

}  // namespace

// The lines are views into the file's bytes, which are kept for the run:
// the public list has about 25,000 lines, and a copy of each was most of
// the load.
std::vector<std::string_view> splitUsbIdLines(const std::string& bytes) {
    const std::size_t textEnd = std::min(bytes.find('\x1A'), bytes.size());
    const std::string_view text(bytes.data(), textEnd);
    std::vector<std::string_view> lines;
    lines.reserve(static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')) + 1);
    std::size_t start = 0;
    while (start < textEnd) {
        const auto lineEnd = std::find_if(text.begin() + static_cast<std::ptrdiff_t>(start), text.end(),
                                          [](char c) { return c == '\r' || c == '\n'; });
        const auto end = static_cast<std::size_t>(lineEnd - text.begin());
        lines.push_back(text.substr(start, end - start));
        if (end == textEnd) break;
        start = end + (text[end] == '\r' && end + 1 < textEnd && text[end + 1] == '\n' ? 2 : 1);
    }
    return lines;
}

UsbIdNames lookupUsbIds(const std::string& vendorHex, const std::string& productHex) {
    if (!usbIdLoadTried) loadUsbIdLines();
    UsbIdNames names{notInDataFile, notInDataFile};
    const std::string vendorId = lowerCased(vendorHex);
    const std::string productKey = "\t" + lowerCased(productHex);

    std::size_t i = vendorLineOf(vendorId);
    if (i == usbIdLines.size()) return names;
    usedLines.insert(i);
    names.vendorName = trimSpaces(usbIdLines[i].substr(4));

    for (++i; i < usbIdLines.size(); ++i) {
        const std::string_view line = usbIdLines[i];
        if (line.empty() || line[0] != '\t') break;
        if (productKey.size() == 5 && matchesId(line, productKey)) {
            names.productName = trimSpaces(line.substr(5));
            usedLines.insert(i);
            break;
        }
    }
    return names;
}

std::string lookupUsbIdClassName(std::uint8_t classCode) {
    static const char digits[] = "0123456789abcdef";
    const char head[] = {'C', ' ', digits[classCode >> 4], digits[classCode & 15], ' ', ' '};
    for (std::size_t i = 0; i < usbIdLines.size(); ++i) {
        const std::string_view line = usbIdLines[i];
        if (line.size() < sizeof head || line.compare(0, sizeof head, std::string_view(head, sizeof head)) != 0)
            continue;
        usedLines.insert(i);
        return std::string(line.substr(sizeof head));
    }
    return std::string();
}

void useMissingIdListNote(const std::string& note) { missingFileNote = note; }

void countUsbIdLineAsUsed(std::size_t line) { usedLines.insert(line); }

std::string usedUsbIdLines() {
    std::string text;
    for (const std::size_t line : usedLines) (text += usbIdLines[line]) += '\n';
    return text;
}

void forgetUsbIdDatabase() {
    usbIdLoadTried = false;
    usbIdLines.clear();
    usbIdText.clear();
    usedLines.clear();
}
