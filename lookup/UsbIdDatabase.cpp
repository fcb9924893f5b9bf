#include "lookup/UsbIdDatabase.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <set>

#include "platform/LineSearch.h"
#include "platform/Platform.h"

namespace {

IdFileBytes list;  // the file as the table handed it over, kept for the run
std::string_view text;  // its bytes up to the first Ctrl-Z
bool loadTried = false;
std::uint64_t listGeneration = 1;  // a new one for each run's list
// The heads the run searched for (vendor IDs among them): the start of each
// one's first line, or npos.
std::map<std::string, std::size_t, std::less<>> headLines;
std::set<std::size_t> usedLines;  // starts of the lines the look-ups used
// The first line of each section ("C ", "HUT ", ...), all found in one pass
// the first time a section is asked for: the decoded view asks for several,
// each of which starts near the list's end.
std::map<std::string, std::size_t, std::less<>> sectionLines;
bool sectionsIndexed = false;

const char* const missingFileCaption = "Vorlank - Usb-Id file not found";
const char* const missingFileText =
    "Usb-Id file not found !\r\n"
    "Please download fom http://www.linux-usb.org/usb.ids\r\n"
    "and save as Usb-id.txt\r\n"
    "So vendor name and product name can be aviaiable.";

std::string missingFileNote;

std::string_view beforeCtrlZ(std::string_view bytes) {
    return bytes.substr(0, std::min(bytes.find('\x1A'), bytes.size()));
}

void loadList() {
    loadTried = true;
    if (!platform->idFilePresent(usbIdFileName)) {
        const std::string shown =
            missingFileNote.empty() ? missingFileText : missingFileText + ("\r\n" + missingFileNote);
        platform->messageBox(shown.c_str(), missingFileCaption);
        return;
    }
    if (platform->readIdFile(usbIdFileName, &list)) text = beforeCtrlZ(list.bytes);
}

void loadListOnce() {
    if (!loadTried) loadList();
}

// The line of `in` that starts at `start`: up to CR, LF or the end of `in`;
// the next one starts after the line end, CR LF counting as one.
bool lineOf(std::string_view in, std::size_t start, UsbIdLine* line) {
    if (start >= in.size()) return false;
    const auto lineEnd = std::find_if(in.begin() + static_cast<std::ptrdiff_t>(start), in.end(),
                                      [](char c) { return c == '\r' || c == '\n'; });
    const auto end = static_cast<std::size_t>(lineEnd - in.begin());
    line->text = in.substr(start, end - start);
    line->start = start;
    if (end == in.size())
        line->next = end;
    else
        line->next = end + (in[end] == '\r' && end + 1 < in.size() && in[end + 1] == '\n' ? 2 : 1);
    return true;
}

std::string trimSpaces(std::string_view line) {
    const std::size_t first = line.find_first_not_of(' ');
    if (first == std::string_view::npos) return std::string();
    const std::size_t last = line.find_last_not_of(' ');
    return std::string(line.substr(first, last - first + 1));
}

std::string lowerCased(std::string id) {
    for (char& c : id) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return id;
}

// An exact byte comparison of the line's first id.size() characters.
bool matchesId(std::string_view line, const std::string& id) {
    return line.size() >= id.size() && line.compare(0, id.size(), id) == 0;
}

// The first line that is neither a comment nor a product line and whose
// first four characters are the vendor ID, found once per vendor and run.
std::size_t vendorLineOf(const std::string& vendorId) {
    if (vendorId.size() != 4 || vendorId[0] == '#' || vendorId[0] == '\t') return std::string_view::npos;
    UsbIdLine line;
    return findUsbIdLine(vendorId, &line) ? line.start : std::string_view::npos;
}

}  // namespace

namespace {

// Where a search for head may start: at the first line of the longest of
// its prefixes searched for already (0 when there is none); npos when no
// line starts with that prefix, and so none with head.
std::size_t searchStartFor(std::string_view head) {
    for (std::size_t length = head.size() - 1; length > 0; --length) {
        const auto kept = headLines.find(head.substr(0, length));
        if (kept != headLines.end()) return kept->second;
    }
    return 0;
}

// "C ", "HUT ": a section's name (capitals) and one space.
bool isSectionHead(std::string_view head) {
    return head.size() >= 2 && head.back() == ' ' &&
           std::all_of(head.begin(), head.end() - 1, [](char c) { return c >= 'A' && c <= 'Z'; });
}

// A line whose first word is in capitals and ends at a space starts with
// exactly one section head; the first such line of each is kept.
void indexSections() {
    sectionsIndexed = true;
    firstLineWhere(text, true, [](std::size_t at) {
        std::size_t end = at;
        while (end < text.size() && text[end] >= 'A' && text[end] <= 'Z') ++end;
        if (end > at && end < text.size() && text[end] == ' ')
            sectionLines.emplace(std::string(text.substr(at, end + 1 - at)), at);
        return false;
    });
}

std::size_t firstLineStartingWith(std::string_view head) {
    if (isSectionHead(head)) {
        if (!sectionsIndexed) indexSections();
        const auto found = sectionLines.find(head);
        return found == sectionLines.end() ? std::string_view::npos : found->second;
    }
    const std::size_t from = searchStartFor(head);
    if (from == std::string_view::npos) return from;
    const std::size_t found = firstLineWhere(text.substr(from), true, [head, from](std::size_t at) {
        return text[from + at] == head[0] && text.compare(from + at, head.size(), head) == 0;
    });
    return found == std::string_view::npos ? found : from + found;
}

}  // namespace

bool findUsbIdLine(std::string_view head, UsbIdLine* line) {
    loadListOnce();
    if (head.empty() || head.find_first_of("\r\n") != std::string_view::npos) return false;
    auto kept = headLines.find(head);
    if (kept == headLines.end()) kept = headLines.emplace(std::string(head), firstLineStartingWith(head)).first;
    return kept->second != std::string_view::npos && lineOf(text, kept->second, line);
}

bool usbIdLineAt(std::size_t offset, UsbIdLine* line) { return lineOf(text, offset, line); }

std::vector<std::string_view> splitUsbIdLines(std::string_view bytes) {
    const std::string_view in = beforeCtrlZ(bytes);
    std::vector<std::string_view> lines;
    UsbIdLine line;
    for (std::size_t at = 0; lineOf(in, at, &line); at = line.next) lines.push_back(line.text);
    return lines;
}

UsbIdNames lookupUsbIds(const std::string& vendorHex, const std::string& productHex) {
    loadListOnce();
    UsbIdNames names{notInDataFile, notInDataFile};
    const std::string productKey = "\t" + lowerCased(productHex);
    const std::size_t vendorLine = vendorLineOf(lowerCased(vendorHex));
    UsbIdLine line;
    if (!usbIdLineAt(vendorLine, &line)) return names;
    usedLines.insert(line.start);
    names.vendorName = trimSpaces(line.text.substr(4));

    // The vendor's products follow it, each behind one TAB.
    while (usbIdLineAt(line.next, &line)) {
        if (line.text.empty() || line.text[0] != '\t') break;
        if (productKey.size() == 5 && matchesId(line.text, productKey)) {
            names.productName = trimSpaces(line.text.substr(5));
            usedLines.insert(line.start);
            break;
        }
    }
    return names;
}

void useMissingIdListNote(const std::string& note) { missingFileNote = note; }

void countUsbIdLineAsUsed(std::size_t lineStart) { usedLines.insert(lineStart); }

bool usbIdListLoaded() { return !text.empty(); }

std::string usedUsbIdLines() {
    std::string lines;
    UsbIdLine line;
    for (const std::size_t start : usedLines)
        if (usbIdLineAt(start, &line)) (lines += line.text) += '\n';
    return lines;
}

std::uint64_t usbIdListGeneration() { return listGeneration; }

void forgetUsbIdDatabase() {
    ++listGeneration;
    loadTried = false;
    list = IdFileBytes{};
    text = std::string_view();
    headLines.clear();
    usedLines.clear();
    sectionLines.clear();
    sectionsIndexed = false;
}
