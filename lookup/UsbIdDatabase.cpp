#include "lookup/UsbIdDatabase.h"

#include <cctype>
#include <set>

#include "platform/Platform.h"

std::vector<std::string> usbIdLines;

namespace {

bool usbIdLoadTried = false;
std::set<std::size_t> usedLines;  // indices into usbIdLines

const char* const missingFileCaption = "Vorlank - Usb-Id file not found";
const char* const missingFileText =
    "Usb-Id file not found !\r\n"
    "Please download fom http://www.linux-usb.org/usb.ids\r\n"
    "and save as Usb-id.txt\r\n"
    "So vendor name and product name can be aviaiable.";

void loadUsbIdLines() {
    usbIdLoadTried = true;
    if (!platform->idFilePresent(usbIdFileName)) {
        platform->messageBox(missingFileText, missingFileCaption);
        return;
    }
    std::string bytes;
    if (platform->readIdFile(usbIdFileName, &bytes)) usbIdLines = splitUsbIdLines(bytes);
}

std::string trimSpaces(const std::string& text) {
    const std::size_t first = text.find_first_not_of(' ');
    if (first == std::string::npos) return std::string();
    const std::size_t last = text.find_last_not_of(' ');
    return text.substr(first, last - first + 1);
}

std::string lowerCased(std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// An exact byte comparison of the line's first id.size() characters.
bool matchesId(const std::string& line, const std::string& id) {
    return line.size() >= id.size() && line.compare(0, id.size(), id) == 0;
}

}  // namespace

std::vector<std::string> splitUsbIdLines(const std::string& bytes) {
    std::vector<std::string> lines;
    std::string line;
    bool pending = false;  // a line has begun and not yet been ended
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const char c = bytes[i];
        if (c == 26) break;
        if (c == '\r' || c == '\n') {
            lines.push_back(line);
            line.clear();
            pending = false;
            if (c == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') ++i;
            continue;
        }
        line += c;
        pending = true;
    }
    if (pending) lines.push_back(line);
    return lines;
}

UsbIdNames lookupUsbIds(const std::string& vendorHex, const std::string& productHex) {
    if (!usbIdLoadTried) loadUsbIdLines();
    UsbIdNames names{notInDataFile, notInDataFile};
    const std::string vendorId = lowerCased(vendorHex);
    const std::string productKey = "\t" + lowerCased(productHex);

    std::size_t i = 0;
    for (; i < usbIdLines.size(); ++i) {
        const std::string& line = usbIdLines[i];
        if (!line.empty() && (line[0] == '#' || line[0] == '\t')) continue;
        if (line.size() >= 4 && line.compare(0, 4, vendorId) == 0 && vendorId.size() == 4) break;
    }
    if (i == usbIdLines.size()) return names;
    usedLines.insert(i);
    names.vendorName = trimSpaces(usbIdLines[i].substr(4));

    for (++i; i < usbIdLines.size(); ++i) {
        const std::string& line = usbIdLines[i];
        if (line.empty() || line[0] != '\t') break;
        if (productKey.size() == 5 && matchesId(line, productKey)) {
            names.productName = trimSpaces(line.substr(5));
            usedLines.insert(i);
            break;
        }
    }
    return names;
}

std::string usedUsbIdLines() {
    std::string text;
    for (const std::size_t line : usedLines) text += usbIdLines[line] + "\n";
    return text;
}

void forgetUsbIdDatabase() {
    usbIdLoadTried = false;
    usbIdLines.clear();
    usedLines.clear();
}
